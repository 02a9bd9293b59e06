#include "foundation/IniFile.h"

#include <cmath>
#include <cstring>

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"

IniFile iniFile;

void IniFile::loadIniFile(const String& name) {
  String path;
  if (!buildFilePath(path, name, "cfg", "main")) {
    fatalError(String("IniFile::loadIniFile - file not found:") + quotedInput(name));
  }
  // The settings always come from disk and never go into a container.
  bool savedRead = readFromContainer;
  bool savedRecord = recordUsedFiles;
  readFromContainer = false;
  recordUsedFiles = false;
  tokenizer.loadFile(path);
  readFromContainer = savedRead;
  recordUsedFiles = savedRecord;
  parseEntries();
  tokenizer.freeBuffer();
}

void IniFile::parseText(const char* text, int32_t count) {
  tokenizer.loadText(text, count);
  parseEntries();
  tokenizer.freeBuffer();
}

void IniFile::parseEntries() {
  int32_t pos = 0;
  while (pos < tokenizer.getSize()) {
    IniEntry entry;
    entry.name = tokenizer.nextToken(pos);
    // Only blanks and comments were left.
    if (entry.name.length() == 0 && pos >= tokenizer.getSize()) break;
    readValue(entry, pos);
    entries.add(entry);
  }
}

void IniFile::readValue(IniEntry& entry, int32_t& pos) {
  String quoted = tokenizer.nextQuotedString(pos);
  if (quoted != "-empty-") {
    entry.type = IniEntry::StringType;
    entry.stringValue = quoted;
    return;
  }
  String token = tokenizer.nextToken(pos);
  int earlier = findQuietly(token);
  if (earlier >= 0) {
    const IniEntry& source = entries[earlier];
    entry.type = source.type;
    entry.stringValue = source.stringValue;
    entry.floatValue = source.floatValue;
    entry.boolValue = source.boolValue;
  } else if (token == "true" || token == "false" || token == "TRUE" || token == "FALSE") {
    entry.type = IniEntry::Bool;
    entry.boolValue = token.getBool();
  } else {
    readNumber(entry, token);
  }
}

namespace {

// The words C's number readers take for NaN and infinity (any case, with a
// sign): a user who writes them means a number, which the reading would
// otherwise take as 0 without a word.
bool isNonFiniteWord(const String& token) {
  String word = token.toLower();
  const char* text = word.getChars();
  if (*text == '+' || *text == '-') ++text;
  return std::strcmp(text, "nan") == 0 || std::strncmp(text, "nan(", 4) == 0 || std::strcmp(text, "inf") == 0 ||
         std::strcmp(text, "infinity") == 0;
}

}  // namespace

void IniFile::readNumber(IniEntry& entry, const String& token) {
  entry.type = IniEntry::Float;
  entry.floatValue = token.getFloat();
  if (std::isfinite(entry.floatValue) && !isNonFiniteWord(token)) return;
  consoleWarning(String("IniFile::readValue - setting ") + quotedInput(entry.name) +
                 " is not a finite number, read as missing");
  entry.type = IniEntry::NoValue;
  entry.floatValue = 0.0f;
}

int IniFile::findQuietly(const String& key) const {
  for (int32_t i = 0; i < entries.getCount(); ++i) {
    if (entries[i].name == key) return i;
  }
  return -1;
}

int IniFile::searchEntry(const String& key) {
  int i = findQuietly(key);
  if (i < 0) trace(String("IniFile::searchEntry - IniFile variable not found:") + key);
  return i;
}

float IniFile::getFloat(const String& key) {
  int i = searchEntry(key);
  return i >= 0 && entries[i].type == IniEntry::Float ? entries[i].floatValue : 0.0f;
}

int IniFile::getInt(const String& key) {
  float value = getFloat(key);
  // Out-of-range values saturate rather than overflow the conversion.
  if (!(value > -2147483648.0f)) return value != value ? 0 : INT32_MIN;
  if (value >= 2147483648.0f) return INT32_MAX;
  return static_cast<int>(value);
}

bool IniFile::getBool(const String& key) {
  int i = searchEntry(key);
  return i >= 0 && entries[i].type == IniEntry::Bool && entries[i].boolValue;
}

String IniFile::getString(const String& key) {
  int i = searchEntry(key);
  return i >= 0 && entries[i].type == IniEntry::StringType ? entries[i].stringValue : String();
}

void IniFile::setString(const String& key, const String& value) {
  int i = searchEntry(key);
  if (i < 0) {
    trace("IniFile::setString - var not found so adding new");
    IniEntry entry;
    entry.name = key;
    entry.type = IniEntry::StringType;
    entry.stringValue = value;
    entries.add(entry);
    return;
  }
  if (entries[i].type != IniEntry::StringType) {
    fatalError(String("IniFile::setString - var is not string:") + key);
    return;
  }
  entries[i].stringValue = value;
}

void IniFile::debugOutput() {
  trace("-----------------------");
  trace("- IniFile debugOutput -");
  trace("-----------------------");
  for (int32_t i = 0; i < entries.getCount(); ++i) {
    const IniEntry& entry = entries[i];
    if (entry.type == IniEntry::StringType) {
      trace(String("String:  ") + quotedInput(entry.name) + ":" + quotedInput(entry.stringValue));
    } else if (entry.type == IniEntry::Bool) {
      trace(String("Bool: ") + quotedInput(entry.name) + ":" + (entry.boolValue ? "1" : "0"));
    } else if (entry.type == IniEntry::Float) {
      trace(String("Float: ") + quotedInput(entry.name) + ":" + String(entry.floatValue));
    }
  }
}
