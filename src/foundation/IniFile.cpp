#include "foundation/IniFile.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"

IniFile iniFile;

namespace {

uint32_t keyHash(const char* key, int32_t length) {
  const size_t hash = std::hash<std::string_view>()(std::string_view(key, static_cast<size_t>(length)));
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

bool isWord(const char* token, int32_t length, const char* word) {
  return static_cast<size_t>(length) == std::strlen(word) && std::memcmp(token, word, static_cast<size_t>(length)) == 0;
}

bool isNamed(const IniEntry& entry, const char* key, int32_t length) {
  return entry.name.length() == length && std::memcmp(entry.name.getChars(), key, static_cast<size_t>(length)) == 0;
}

}  // namespace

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

// Each entry is made in its place at the end of `entries` (no copy), then
// indexed.
void IniFile::parseEntries() {
  // Room for a key in every 16 bytes, as many as a usual file has: its
  // index is made once.
  reserveIndex(tokenizer.getSize() / 16 + 1);
  int32_t pos = 0;
  while (pos < tokenizer.getSize()) {
    int32_t length = 0;
    const char* name = tokenizer.nextTokenInPlace(pos, length);
    // Only blanks and comments were left.
    if (length == 0 && pos >= tokenizer.getSize()) break;
    // The name's slot of the index comes into the cache while the value is
    // read.
    const uint32_t hash = keyHash(name, length);
    __builtin_prefetch(&index[hash & (indexSize - 1)]);
    const int32_t slot = entries.getCount();
    IniEntry& entry = *entries.grow(1);
    entry.name = String(name, length);
    readValue(entry, pos);
    indexEntry(slot, hash);
  }
}

void IniFile::readValue(IniEntry& entry, int32_t& pos) {
  // A value that is no quoted string is read as a token straight away.
  const int32_t at = tokenizer.nextTokenAt(pos);
  if (at >= tokenizer.getSize() || tokenizer.isQuoteAt(at)) {
    String quoted = tokenizer.nextQuotedString(pos);
    if (quoted != "-empty-") {
      entry.type = IniEntry::StringType;
      entry.stringValue = std::move(quoted);
      return;
    }
  }
  int32_t length = 0;
  const char* token = tokenizer.nextTokenInPlace(pos, length);
  const int earlier = findEntry(token, length);
  if (earlier >= 0) {
    const IniEntry& source = entries[earlier];
    entry.type = source.type;
    entry.stringValue = source.stringValue;
    entry.floatValue = source.floatValue;
    entry.boolValue = source.boolValue;
  } else if (isWord(token, length, "true") || isWord(token, length, "TRUE")) {
    entry.type = IniEntry::Bool;
    entry.boolValue = true;
  } else if (isWord(token, length, "false") || isWord(token, length, "FALSE")) {
    entry.type = IniEntry::Bool;
    entry.boolValue = false;
  } else {
    readNumber(entry, String(token, length));
  }
}

namespace {

// The words C's number readers take for NaN and infinity (any case, with a
// sign): a user who writes them means a number, which the reading would
// otherwise take as 0 without a word.
bool isNonFiniteWord(const String& token) {
  const char* first = token.getChars();
  if (*first == '+' || *first == '-') ++first;
  if (*first != 'n' && *first != 'N' && *first != 'i' && *first != 'I') return false;
  String word = token.toLower();
  const char* text = word.getChars();
  if (*text == '+' || *text == '-') ++text;
  return std::strcmp(text, "nan") == 0 || std::strncmp(text, "nan(", 4) == 0 || std::strcmp(text, "inf") == 0 ||
         std::strcmp(text, "infinity") == 0;
}

// The number reader takes an exponent of at most 9 (ten to its power in 32
// bits): one past that, as in 1e12 or 1e39, gives the value as written,
// which may lie past the float range. False when the token has no such
// exponent.
bool readWithALargeExponent(const String& token, float& value) {
  const char* text = token.getChars();
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  while (*p >= '0' && *p <= '9') ++p;
  if (*p == '.') ++p;
  while (*p >= '0' && *p <= '9') ++p;
  if (*p != 'e') return false;
  const char* exponentText = p + 1;
  const bool negative = *exponentText == '-';
  if (*exponentText == '+' || *exponentText == '-') ++exponentText;
  int exponent = 0;
  for (; *exponentText >= '0' && *exponentText <= '9'; ++exponentText) {
    if (exponent < 1000) exponent = exponent * 10 + (*exponentText - '0');
  }
  if (exponent <= 9) return false;
  const auto mantissa = static_cast<double>(String::parseFloat(text, static_cast<int>(p - text)));
  const double written = mantissa * std::pow(10.0, negative ? -exponent : exponent);
  value = std::fabs(written) > static_cast<double>(FLT_MAX) ? INFINITY : static_cast<float>(written);
  return true;
}

}  // namespace

void IniFile::readNumber(IniEntry& entry, const String& token) {
  entry.type = IniEntry::Float;
  if (!readWithALargeExponent(token, entry.floatValue)) entry.floatValue = token.getFloat();
  if (std::isfinite(entry.floatValue) && !isNonFiniteWord(token)) return;
  consoleWarning(String("IniFile::readValue - setting ") + quotedInput(entry.name) +
                 " is not a finite number, read as missing");
  entry.type = IniEntry::NoValue;
  entry.floatValue = 0.0f;
}


void IniFile::append(const IniEntry& entry) {
  entries.add(entry);
  indexEntry(entries.getCount() - 1, keyHash(entry.name.getChars(), entry.name.length()));
}

void IniFile::indexEntry(int32_t slot, uint32_t hash) {
  reserveIndex(indexedKeys + 1);
  const String& name = entries[slot].name;
  IndexSlot& place = index[probe(name.getChars(), name.length(), hash)];
  if (place.entryPlusOne > 0) return;
  place = IndexSlot{hash, slot + 1};
  ++indexedKeys;
}

uint32_t IniFile::probe(const char* key, int32_t length, uint32_t hash) const {
  const uint32_t mask = indexSize - 1;
  uint32_t at = hash & mask;
  for (; index[at].entryPlusOne > 0; at = (at + 1) & mask) {
    if (index[at].hash == hash && isNamed(entries[index[at].entryPlusOne - 1], key, length)) break;
  }
  return at;
}

// A zeroed block of a power of two slots, each key placed again by its kept
// hash. The pages of a large block that no key reaches are never touched.
void IniFile::reserveIndex(int32_t keys) {
  if (static_cast<uint64_t>(keys) * 2 <= indexSize) return;
  uint32_t size = 64;
  while (size < static_cast<uint64_t>(keys) * 2) size *= 2;
  std::unique_ptr<IndexSlot[], FreeBlock> grown(static_cast<IndexSlot*>(std::calloc(size, sizeof(IndexSlot))));
  if (grown == nullptr) {
    consoleWarning(String("IniFile::reserveIndex - can't allocate an index of ") + String(static_cast<int>(size)) +
                   " slots");
    std::abort();
  }
  for (uint32_t i = 0; i < indexSize; ++i) {
    const IndexSlot& slot = index[i];
    if (slot.entryPlusOne == 0) continue;
    uint32_t at = slot.hash & (size - 1);
    while (grown[at].entryPlusOne > 0) at = (at + 1) & (size - 1);
    grown[at] = slot;
  }
  index = std::move(grown);
  indexSize = size;
}

int IniFile::findEntry(const String& key) const { return findEntry(key.getChars(), key.length()); }

int IniFile::findEntry(const char* key, int32_t length) const {
  if (indexSize == 0) return -1;
  return index[probe(key, length, keyHash(key, length))].entryPlusOne - 1;
}

int IniFile::searchEntry(const String& key) {
  int i = findEntry(key);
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
    append(entry);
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
