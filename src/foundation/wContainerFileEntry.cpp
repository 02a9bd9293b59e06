/*
 * Fills an entry's bytes from disk, from a container stream or from another entry, and writes them
 * out again. Each way of filling it goes through release, which frees the block only when ownsData
 * says that the entry made it.
 */
#include "foundation/wContainerFileEntry.h"

#include <cstdio>
#include <cstring>

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "foundation/wFile.h"
#include "platform/sys/FileShim.h"

wContainerFileEntry::wContainerFileEntry() : name("-empty-") {}

wContainerFileEntry::~wContainerFileEntry() { release(); }

wContainerFileEntry::wContainerFileEntry(const wContainerFileEntry& other) : Object(other), name(other.name) {
  if (other.data != nullptr) adoptCopy(other.data, other.size);
}

wContainerFileEntry& wContainerFileEntry::operator=(const wContainerFileEntry& other) {
  // Without this check release would free the very bytes that adoptCopy is about to read.
  if (&other == this) return *this;
  Object::operator=(other);
  name = other.name;
  release();
  if (other.data != nullptr) adoptCopy(other.data, other.size);
  return *this;
}

void wContainerFileEntry::release() {
  if (ownsData) delete[] data;
  data = nullptr;
  size = 0;
  // An empty entry counts as an owner, so the blocks that adoptCopy and loadFile store without
  // touching the flag are freed later.
  ownsData = true;
}

// Loaded data is never null, even for an empty file: null means "not loaded".
void wContainerFileEntry::adoptCopy(const char* bytes, int32_t count) {
  char* block = new char[static_cast<size_t>(count) + 1];
  if (count > 0) std::memcpy(block, bytes, static_cast<size_t>(count));
  release();
  data = block;
  size = count;
}

void wContainerFileEntry::loadFile() {
  if (name == "-empty-") {
    trace("wContainerFileEntry::loadFile - tried to load empty file");
    return;
  }
  FILE* file = sysOpenFile(diskPath().getChars(), "rb");
  if (file == nullptr) {
    trace("wContainerFileEntry::loadFile - file not found");
    return;
  }
  bool good = std::fseek(file, 0, SEEK_END) == 0;
  int64_t length = good ? std::ftell(file) : -1;
  // INT32_MAX itself is refused, so the length always fits the int32_t size.
  good = good && length >= 0 && length < INT32_MAX && std::fseek(file, 0, SEEK_SET) == 0;
  char* block = good ? new char[static_cast<size_t>(length) + 1] : nullptr;
  good = good && std::fread(block, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
  std::fclose(file);
  if (!good) {
    delete[] block;
    trace("wContainerFileEntry::loadFile - file not found");
    return;
  }
  // The old bytes go only once the new ones are read whole; a failed load leaves the entry as it
  // was.
  release();
  data = block;
  size = static_cast<int32_t>(length);
}

String wContainerFileEntry::diskPath() const {
  return sysIsAbsolutePath(name.getChars()) ? name : baseDirectory + name;
}

void wContainerFileEntry::serialize(wFile& file) {
  name.serialize(file);
  file.write(&size, 4);
  // An entry that is not loaded has size 0, and write ignores a count of 0, so the null pointer is
  // not read.
  file.write(data, size);
}

void wContainerFileEntry::import(wFile& file) {
  release();
  name.import(file);
  int32_t stored = 0;
  file.read(&stored, 4);
  if (file.isDamaged()) return;
  // Checked before the allocation, so a damaged size cannot ask for a huge block.
  if (stored < 0 || stored > file.bytesRemaining()) {
    file.markNotFitting("stored size", stored);
    return;
  }
  const char* inPlace = file.readInPlace(stored);
  // These bytes belong to the file's memory and are valid only as long as it is, which is why
  // wContainer::import ends by taking that block over.
  if (inPlace != nullptr) {
    data = const_cast<char*>(inPlace);
    ownsData = false;
  } else {
    data = new char[static_cast<size_t>(stored) + 1];
    file.read(data, stored);
  }
  size = stored;
}

void wContainerFileEntry::debugOutput() { trace(String("Name:[") + quotedInput(name) + "] fileSize:" + String(size)); }
