#pragma once
// A setting as its table's reader reads it, as text: what the tests compare
// across readers and files. Header-only.
#include <string>

#include "foundation/SettingsReader.h"

namespace settingTextOf {
inline std::string text(SettingsReader& reader, BoolSetting key) { return reader.readBool(key) ? "true" : "false"; }
inline std::string text(SettingsReader& reader, NumberSetting key) { return std::to_string(reader.readNumber(key)); }
inline std::string text(SettingsReader& reader, IntegerSetting key) { return std::to_string(reader.readInteger(key)); }
inline std::string text(SettingsReader& reader, StringSetting key) { return reader.readString(key).getChars(); }
inline std::string text(SettingsReader& reader, DirectorySetting key) { return reader.readString(key).getChars(); }
inline std::string text(SettingsReader& reader, PlainNameSetting key) {
  String value;
  reader.readPlainName(key, value);
  return value.getChars();
}
}  // namespace settingTextOf

// Any key, by the reader of its own type.
inline std::string settingText(SettingsReader& reader, SettingKey key) {
#define ZD_SETTING_TEXT(id, name, type, readIn) \
  if (key == SettingKey::id) return settingTextOf::text(reader, SettingKey::id);
  ZD_SETTINGS(ZD_SETTING_TEXT)
#undef ZD_SETTING_TEXT
  return "";
}
