// The settings file and the script tokenizer on any text: every read
// advances or ends, nothing is read outside the text, and every entry
// answers the typed getters.
#include <cstdint>
#include <cstring>

#include "foundation/IniFile.h"
#include "foundation/ScriptTokenizer.h"
#include "support/FuzzSupport.h"

namespace {

// Tokens, alternating plain and quoted reads as a script reader does.
void tokenizeAll(const uint8_t* data, int32_t size) {
  ScriptTokenizer tokenizer;
  tokenizer.loadText(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(tokenizer.getSize() == (size > 0 ? size : 0));
  int32_t pos = 0;
  int32_t reads = 0;
  bool quoted = false;
  while (pos < size) {
    int32_t before = pos;
    String token = quoted ? tokenizer.nextQuotedString(pos) : tokenizer.nextToken(pos);
    // A quoted read that finds no string stops on the next token; the plain
    // read after it moves on. Every other read takes its token from the bytes it passed.
    bool noString = quoted && token == "-empty-" && pos < size && data[pos] != '"';
    FUZZ_CHECK(pos >= before);
    if (!noString) FUZZ_CHECK((pos > before || pos >= size) && token.length() <= pos - before);
    quoted = !quoted && (token.length() % 3 == 1);
    FUZZ_CHECK(++reads <= 2 * size + 2);
  }
  FUZZ_CHECK(tokenizer.nextToken(pos).length() == 0);
  FUZZ_CHECK(tokenizer.nextQuotedString(pos).length() == 0);
}

void readSettings(const uint8_t* data, int32_t size) {
  IniFile settings;
  settings.parseText(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(settings.getEntryCount() <= size);
  for (int32_t i = 0; i < settings.getEntryCount(); ++i) {
    const IniEntry& entry = settings.getEntry(i);
    // NoValue: a number that is not finite, read as missing.
    FUZZ_CHECK(entry.type >= IniEntry::NoValue && entry.type <= IniEntry::Bool);
    String key = entry.name;
    int found = settings.searchEntry(key);
    FUZZ_CHECK(found >= 0 && found <= i);
    float number = settings.getFloat(key);
    int integer = settings.getInt(key);
    bool flag = settings.getBool(key);
    String text = settings.getString(key);
    const IniEntry& first = settings.getEntry(found);
    if (first.type != IniEntry::Float) FUZZ_CHECK(number == 0.0f && integer == 0);
    if (first.type != IniEntry::Bool) FUZZ_CHECK(!flag);
    if (first.type != IniEntry::StringType) FUZZ_CHECK(text.length() == 0);
  }
  settings.setString("objectPath", "objects\\");
  settings.getString("objectPath");
  settings.debugOutput();
}

// The same text read as the settings file of the base directory gives the
// same entries.
void readSettingsFile(const uint8_t* data, int32_t size) {
  fuzzWriteFile(fuzzScratch() + "demo.cfg", data, static_cast<size_t>(size));
  IniFile fromFile;
  fromFile.loadIniFile("demo");
  IniFile fromText;
  fromText.parseText(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(fromFile.getEntryCount() == fromText.getEntryCount());
  for (int32_t i = 0; i < fromFile.getEntryCount(); ++i) {
    const IniEntry& a = fromFile.getEntry(i);
    const IniEntry& b = fromText.getEntry(i);
    FUZZ_CHECK(a.name == b.name && a.type == b.type && a.stringValue == b.stringValue);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  int32_t length = static_cast<int32_t>(size);
  tokenizeAll(data, length);
  readSettings(data, length);
  readSettingsFile(data, length);
  fuzzResetState();
  return 0;
}
