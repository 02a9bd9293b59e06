#pragma once
// IniFile: the settings file, a hand-written list of keys with typed values
// (string, boolean or number, or a copy of an earlier key's value), read
// once at start-up into the global `iniFile`. A missing key, or a key of
// another type, reads as 0, false or "".
//
// Syntax: each entry is a key token followed by its value: a double-quoted
// string, the name of an earlier key (its value is copied), true / false /
// TRUE / FALSE, or a number. There is no '=' between key and value.
//
// A number that is not finite (nan, inf, digits or an exponent past the
// float range) is reported naming the key, and the key then reads as a
// missing one does (its entry keeps its place, so a later line of the same
// key still loses).
//
// Every lookup, the value references of the read included, goes through an
// index by key to each key's first entry, so reading a file takes time in
// proportion to its length.
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <memory>

#include "foundation/Array.h"
#include "foundation/Object.h"
#include "foundation/ScriptTokenizer.h"
#include "foundation/String.h"

class IniEntry : public Object {
 public:
  // NoValue: read as a missing key.
  enum Type : int32_t { NoValue = 0, Float = 1, StringType = 2, Bool = 3 };

  String name;
  String stringValue;
  float floatValue = 0.0f;
  bool boolValue = false;
  int32_t type = 0;
};

class IniFile : public Object {
 public:
  // Reads the settings file `name`.cfg from the base directory.
  void loadIniFile(const String& name);
  // Parses settings text already in memory (what loadIniFile does after
  // reading the file).
  void parseText(const char* text, int32_t count);

  float getFloat(const String& key);
  int getInt(const String& key);
  bool getBool(const String& key);
  String getString(const String& key);
  void setString(const String& key, const String& value);
  // The first entry named exactly `key`, or -1 (with a trace).
  int searchEntry(const String& key);
  // The same without the trace of a miss.
  int findEntry(const String& key) const;
  void debugOutput();

  int32_t getEntryCount() const { return entries.getCount(); }
  const IniEntry& getEntry(int32_t i) const { return entries[i]; }

 private:
  // A slot of the index: a key's hash and the key's first entry.
  struct IndexSlot {
    uint32_t hash;
    // The entry's number + 1; 0: the slot is free (zeroed memory is an
    // empty index).
    int32_t entryPlusOne;
  };
  struct FreeBlock {
    void operator()(IndexSlot* block) const { std::free(block); }
  };

  struct EntryText;

  void parseEntries();
  // Reads the next entry's tokens; false at the end of the text.
  bool readEntryText(EntryText& text, int32_t& pos);
  void makeEntry(EntryText& text);
  void readValue(IniEntry& entry, const EntryText& text);
  void prefetchSlot(uint32_t hash) const;
  static void readNumber(IniEntry& entry, const char* token, int32_t length);
  void append(const IniEntry& entry);
  // Indexes entry `slot` under its name (of hash `hash`), unless an earlier
  // entry has it.
  void indexEntry(int32_t slot, uint32_t hash);
  // findEntry of the `length` bytes at `key`.
  int findEntry(const char* key, int32_t length) const;
  // The slot holding `key`, or the free slot where it would go.
  uint32_t probe(const char* key, int32_t length, uint32_t hash) const;
  // Makes room in the index for `keys` keys (at most half the slots).
  void reserveIndex(int32_t keys);

  ScriptTokenizer tokenizer;
  Array<IniEntry> entries;
  // Each key's first entry, in a table of a power of two slots kept at most
  // half full and probed from the key's hash onwards (a lookup allocates
  // nothing).
  std::unique_ptr<IndexSlot[], FreeBlock> index;
  uint32_t indexSize = 0;
  int32_t indexedKeys = 0;
};

// The one settings file of the run.
extern IniFile iniFile;
