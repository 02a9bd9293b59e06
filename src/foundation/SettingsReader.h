#pragma once
// SettingsReader: the typed readers of the settings, over an IniFile, by
// the key's row of SettingsTable. A reader takes only the keys of its type
// (readBool a BoolSetting, ...): another key does not compile. Each gives
// what the IniFile's getter of the row's type gives (a missing key its
// neutral value, with the getter's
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

  bool readBool(BoolSetting key);
  float readNumber(NumberSetting key);
  int readInteger(IntegerSetting key);
  String readString(StringSetting key);
  String readString(DirectorySetting key);
  // Its value into `value`; false, with `value` empty and a warning naming
  // the key, when it is not a plain name.
  bool readPlainName(PlainNameSetting key, String& value);
  // A key's new value (the command line's object and folders): a key held
  // as a string.
  template <SettingType type>
  void setString(Setting<type> key, const String& value) {
    static_assert(type == SettingType::String || type == SettingType::Directory || type == SettingType::PlainName,
                  "setString writes a String, Directory or PlainName setting");
    setText(key, value);
  }

  // Whether a reader asked for the key since the last forgetReads: which
  // keys a mode reads.
  bool hasRead(SettingKey key) const { return readKeys[key.index()]; }
  void forgetReads();

 private:
  // The key's row, the key marked read and a value of another type reported.
  const SettingRow& read(SettingKey key);
  void setText(SettingKey key, const String& value);
  String valueText(int entry) const;

  IniFile& file;
  const char* fileName;
  bool reported[kSettingCount] = {};
  bool readKeys[kSettingCount] = {};
};

SettingsReader& runSettings();
