#pragma once
// SettingsReader: the typed readers of the settings, over an IniFile, by
// the key's row of SettingsTable. Each gives what the IniFile's getter of the
// row's type gives (a missing key its neutral value, with the getter's
// trace); a key that holds a value of another type reads as missing too,
// and is reported once on the console, naming the key, the file and the
// value. A file name that is not a plain name is refused, naming the key.
//
// runSettings() reads the one settings file of the run (`iniFile`, demo.cfg).
#include <cstdint>

#include "foundation/IniFile.h"
#include "foundation/SettingsTable.h"
#include "foundation/String.h"

class SettingsReader {
 public:
  SettingsReader(IniFile& source, const char* sourceName) : file(source), fileName(sourceName) {}

  bool readBool(SettingKey key);
  float readNumber(SettingKey key);
  int readInteger(SettingKey key);
  // A String or a Directory key.
  String readString(SettingKey key);
  // A PlainName key: its value into `value`; false, with `value` empty and a
  // warning naming the key, when it is not a plain name.
  bool readPlainName(SettingKey key, String& value);
  // A String key's new value (the command line's object and folders).
  void setString(SettingKey key, const String& value);

  // Whether a reader asked for the key since the last forgetReads: which
  // keys a mode reads.
  bool hasRead(SettingKey key) const { return readKeys[static_cast<int>(key)]; }
  void forgetReads();

 private:
  const SettingRow& row(SettingKey key, SettingType a, SettingType b);
  void reportOtherType(const SettingRow& row);
  String valueText(int entry) const;

  IniFile& file;
  const char* fileName;
  bool reported[kSettingCount] = {};
  bool readKeys[kSettingCount] = {};
};

SettingsReader& runSettings();
