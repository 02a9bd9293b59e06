#pragma once
// One file of the container: its path relative to the base directory, as
// recorded, and its bytes exactly as they lie on disk. Stored as the name
// (String form), an int32 size and the bytes. An entry read from a file
// held in memory keeps its bytes where they lie there (the container keeps
// that content); every other entry, and every copy, owns its bytes.
#include <cstdint>

#include "foundation/Object.h"
#include "foundation/String.h"

class wFile;

class wContainerFileEntry : public Object {
 public:
  wContainerFileEntry();
  ~wContainerFileEntry() override;
  wContainerFileEntry(const wContainerFileEntry& other);
  wContainerFileEntry& operator=(const wContainerFileEntry& other);

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  void setName(const String& text) { name = text; }
  String getName() const { return name; }
  bool hasName(const String& text) const { return name == text; }
  const char* getData() const { return data; }
  int32_t getSize() const { return size; }
  bool isLoaded() const { return data != nullptr; }

  // Reads the file `name` whole from disk; a relative name is taken under
  // the base directory.
  void loadFile();
  // The path `loadFile` reads.
  String diskPath() const;
  void debugOutput();

  // The bytes a stored entry takes at least: name length, zero byte, size.
  static constexpr int32_t minStoredBytes = 9;

 private:
  void adoptCopy(const char* bytes, int32_t count);
  void release();

  String name;
  char* data = nullptr;
  int32_t size = 0;
  bool ownsData = true;
};
