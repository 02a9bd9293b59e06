#include "foundation/SettingsReader.h"

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"

namespace {

// The IniFile entry type each SettingType is held in.
int32_t entryType(SettingType type) {
  if (type == SettingType::Bool) return IniEntry::Bool;
  if (type == SettingType::Number || type == SettingType::Integer) return IniEntry::Float;
  return IniEntry::StringType;
}

// The first entry named `name`, without the getters' trace of a miss.
int firstEntry(const IniFile& file, const char* name) { return file.findEntry(name); }

}  // namespace

SettingsReader& runSettings() {
  static SettingsReader reader(iniFile, "demo.cfg");
  return reader;
}

const SettingRow& SettingsReader::row(SettingKey key, SettingType a, SettingType b) {
  const SettingRow& r = settingRow(key);
  if (r.type != a && r.type != b) fatalError(String("SettingsReader::row - setting read as another type:") + r.name);
  readKeys[static_cast<int>(key)] = true;
  reportOtherType(r);
  return r;
}

// NoValue (a number that is not finite) was reported as the file was read.
void SettingsReader::reportOtherType(const SettingRow& r) {
  const int i = firstEntry(file, r.name);
  if (i < 0 || reported[static_cast<int>(r.key)]) return;
  const int32_t type = file.getEntry(i).type;
  if (type == IniEntry::NoValue || type == entryType(r.type)) return;
  reported[static_cast<int>(r.key)] = true;
  consoleWarning(String("SettingsReader::read - setting ") + r.name + " in " + fileName + " is not a " +
                 settingFileType(r.type) + ", read as " + settingMissingValue(r.type) + ":" + valueText(i));
}

String SettingsReader::valueText(int entry) const {
  const IniEntry& e = file.getEntry(entry);
  if (e.type == IniEntry::Bool) return e.boolValue ? "true" : "false";
  if (e.type == IniEntry::Float) return String(e.floatValue);
  return quotedInput(String("\"") + e.stringValue + "\"");
}

bool SettingsReader::readBool(SettingKey key) {
  return file.getBool(row(key, SettingType::Bool, SettingType::Bool).name);
}

float SettingsReader::readNumber(SettingKey key) {
  return file.getFloat(row(key, SettingType::Number, SettingType::Number).name);
}

int SettingsReader::readInteger(SettingKey key) {
  return file.getInt(row(key, SettingType::Integer, SettingType::Integer).name);
}

String SettingsReader::readString(SettingKey key) {
  return file.getString(row(key, SettingType::String, SettingType::Directory).name);
}

bool SettingsReader::readPlainName(SettingKey key, String& value) {
  const SettingRow& r = row(key, SettingType::PlainName, SettingType::PlainName);
  value = file.getString(r.name);
  if (isPlainName(value)) return true;
  consoleWarning(String("readPlainNameSetting - setting ") + r.name +
                 " is not a plain file name (no directory, no \"..\"), refused:" + quotedInput(value));
  value = String("");
  return false;
}

void SettingsReader::forgetReads() {
  for (bool& read : readKeys) read = false;
}

void SettingsReader::setString(SettingKey key, const String& value) { file.setString(settingName(key), value); }
