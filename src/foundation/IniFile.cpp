#include "foundation/IniFile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"

IniFile iniFile;

namespace {

// The key's bytes taken eight at a time, each word mixed in by a multiply
// and a shift (the constants of SplitMix64), so that the low bits that
// place a key in the index depend on every byte.
uint32_t keyHash(const char* key, int32_t length) {
  uint64_t hash = 0x9e3779b97f4a7c15ull ^ static_cast<uint64_t>(length);
  int32_t at = 0;
  for (; at + 8 <= length; at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, key + at, sizeof word);
    hash = (hash ^ word) * 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 31;
  }
  uint64_t tail = 0;
  for (int32_t k = 0; at + k < length; ++k) tail |= uint64_t(static_cast<unsigned char>(key[at + k])) << (8 * k);
  hash = (hash ^ tail) * 0x94d049bb133111ebull;
  hash ^= hash >> 29;
  hash *= 0xbf58476d1ce4e5b9ull;
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// The most keys the index makes room for before the keys are read: 64 MB
// of file, an index of 64 MB whose pages only the keys read touch.
constexpr int32_t kMostKeysForeseen = int32_t(1) << 22;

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

// The tokens of one entry, cut out of the text before the entry is made.
struct IniFile::EntryText {
  const char* name = nullptr;
  int32_t nameLength = 0;
  uint32_t nameHash = 0;
  bool quoted = false;
  String quotedValue;
  // The value when it is no quoted string: where it lies in the text.
  const char* value = nullptr;
  int32_t valueLength = 0;
  uint32_t valueHash = 0;
};

// Each entry is made in its place at the end of `entries` (no copy), then
// indexed. The next entry's tokens are read while one is made, so that the
// index's slots for them come into the cache meanwhile.
void IniFile::parseEntries() {
  // Room for a key in every 16 bytes, as many as a usual file has, so that
  // its index is made once (a larger file's index grows as its keys come).
  reserveIndex(std::min(tokenizer.getSize() / 16 + 1, kMostKeysForeseen));
  EntryText texts[2];
  int32_t pos = 0;
  bool more = readEntryText(texts[0], pos);
  for (int current = 0; more; current ^= 1) {
    more = readEntryText(texts[current ^ 1], pos);
    makeEntry(texts[current]);
  }
}

bool IniFile::readEntryText(EntryText& text, int32_t& pos) {
  if (pos >= tokenizer.getSize()) return false;
  text.name = tokenizer.nextTokenInPlace(pos, text.nameLength);
  // Only blanks and comments were left.
  if (text.nameLength == 0 && pos >= tokenizer.getSize()) return false;
  text.nameHash = keyHash(text.name, text.nameLength);
  prefetchSlot(text.nameHash);
  // A value that is no quoted string is read as a token straight away.
  const int32_t at = tokenizer.nextTokenAt(pos);
  text.quoted = false;
  if (at >= tokenizer.getSize() || tokenizer.isQuoteAt(at)) {
    text.quotedValue = tokenizer.nextQuotedString(pos);
    text.quoted = text.quotedValue != "-empty-";
    if (text.quoted) return true;
  }
  text.value = tokenizer.nextTokenInPlace(pos, text.valueLength);
  text.valueHash = keyHash(text.value, text.valueLength);
  prefetchSlot(text.valueHash);
  return true;
}

void IniFile::makeEntry(EntryText& text) {
  const int32_t slot = entries.getCount();
  IniEntry& entry = *entries.grow(1);
  entry.name = String(text.name, text.nameLength);
  if (text.quoted) {
    entry.type = IniEntry::StringType;
    entry.stringValue = std::move(text.quotedValue);
  } else {
    readValue(entry, text);
  }
  indexEntry(slot, text.nameHash);
}

void IniFile::readValue(IniEntry& entry, const EntryText& text) {
  const char* token = text.value;
  const int32_t length = text.valueLength;
  const int earlier = index[probe(token, length, text.valueHash)].entryPlusOne - 1;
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
    readNumber(entry, token, length);
  }
}

void IniFile::prefetchSlot(uint32_t hash) const { __builtin_prefetch(&index[hash & (indexSize - 1)]); }

namespace {

// Whether the token, after its sign, starts as the words below do.
bool startsLikeANonFiniteWord(const char* token, int32_t length) {
  const char* first = token;
  if (length > 0 && (*first == '+' || *first == '-')) ++first;
  if (first == token + length) return false;
  return *first == 'n' || *first == 'N' || *first == 'i' || *first == 'I';
}

// The words C's number readers take for NaN and infinity (any case, with a
// sign): a user who writes them means a number, which the reading would
// otherwise take as 0 without a word.
bool isNonFiniteWord(const String& token) {
  if (!startsLikeANonFiniteWord(token.getChars(), token.length())) return false;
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

void IniFile::readNumber(IniEntry& entry, const char* token, int32_t length) {
  entry.type = IniEntry::Float;
  // A token with no exponent and no word's first letter is read digit by
  // digit where it lies.
  const bool plain = std::memchr(token, 'e', static_cast<size_t>(length)) == nullptr &&
                     !startsLikeANonFiniteWord(token, length);
  const String text = plain ? String() : String(token, length);
  if (plain || !readWithALargeExponent(text, entry.floatValue)) entry.floatValue = String::parseFloat(token, length);
  if (std::isfinite(entry.floatValue) && (plain || !isNonFiniteWord(text))) return;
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
