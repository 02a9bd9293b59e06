#pragma once
// A setting as its table's reader reads it, as text: what the tests compare
// across readers and files. Header-only.
#include <string>

#include "foundation/SettingsReader.h"

inline std::string settingText(SettingsReader& reader, SettingKey key) {
  switch (settingRow(key).type) {
    case SettingType::Bool: return reader.readBool(key) ? "true" : "false";
    case SettingType::Number: return std::to_string(reader.readNumber(key));
    case SettingType::Integer: return std::to_string(reader.readInteger(key));
    case SettingType::PlainName: {
      String value;
      reader.readPlainName(key, value);
      return value.getChars();
    }
    default: return reader.readString(key).getChars();
  }
}
