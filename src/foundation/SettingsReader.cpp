/*
 * Typed access to the entries of an IniFile through setting keys. Each getter passes its key to
 * read, which marks it as read, warns about an entry of the wrong type and returns the row whose
 * name the getter then looks up. The warning changes nothing in the file: the value still comes
 * from the IniFile getter.
 */
#include "foundation/SettingsReader.h"

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"

namespace {

// The IniFile entry type each SettingType is held in.
int32_t entryType(SettingType type) {
  if (type == SettingType::Bool) return IniEntry::Bool;
  // Integers have no entry type of their own: they are held as Float, so a Bool entry under an
  // Integer setting counts as a mismatch.
  if (type == SettingType::Number || type == SettingType::Integer) return IniEntry::Float;
  return IniEntry::StringType;
}

// The first entry named `name`, without the getters' trace of a miss.
int firstEntry(const IniFile& file, const char* name) { return file.findEntry(name); }

}  // namespace

// One reader for the whole run, built at the first call.
SettingsReader& runSettings() {
  static SettingsReader reader(iniFile, "demo.cfg");
  return reader;
}

// A NoValue entry (a number that is not finite) was reported as the file
// was read.
const SettingRow& SettingsReader::read(SettingKey key) {
  const SettingRow& r = settingRow(key);
  // Marked before the lookup, so a setting absent from the file counts as read too.
  readKeys[key.index()] = true;
  const int i = firstEntry(file, r.name);
  if (i < 0 || reported[key.index()]) return r;
  const int32_t type = file.getEntry(i).type;
  if (type == IniEntry::NoValue || type == entryType(r.type)) return r;
  // forgetReads leaves this mark set, so a wrong type is not reported again after it.
  reported[key.index()] = true;
  consoleWarning(String("SettingsReader::read - setting ") + r.name + " in " + fileName + " is not a " +
                 settingFileType(r.type) + ", read as " + settingMissingValue(r.type) + ":" + valueText(i));
  return r;
}

String SettingsReader::valueText(int entry) const {
  const IniEntry& e = file.getEntry(entry);
  if (e.type == IniEntry::Bool) return e.boolValue ? "true" : "false";
  if (e.type == IniEntry::Float) return String(e.floatValue);
  return quotedInput(String("\"") + e.stringValue + "\"");
}

bool SettingsReader::readBool(BoolSetting key) { return file.getBool(read(key).name); }

float SettingsReader::readNumber(NumberSetting key) { return file.getFloat(read(key).name); }

int SettingsReader::readInteger(IntegerSetting key) { return file.getInt(read(key).name); }

String SettingsReader::readString(StringSetting key) { return file.getString(read(key).name); }

String SettingsReader::readString(DirectorySetting key) { return file.getString(read(key).name); }

bool SettingsReader::readPlainName(PlainNameSetting key, String& value) {
  const SettingRow& r = read(key);
  value = file.getString(r.name);
  if (isPlainName(value)) return true;
  consoleWarning(String("SettingsReader::readPlainName - setting ") + r.name +
                 " is not a plain file name (no directory, no \"..\"), refused:" + quotedInput(value));
  // Emptied so that a caller ignoring the result does not go on with the refused name.
  value = String("");
  return false;
}

void SettingsReader::forgetReads() {
  for (bool& wasRead : readKeys) wasRead = false;
}

// Writes straight to the file's entries, without marking the key as read.
void SettingsReader::setText(SettingKey key, const String& value) { file.setString(settingName(key), value); }
