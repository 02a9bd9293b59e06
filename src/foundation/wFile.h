#pragma once
// wFile: a file opened for reading or writing, the stream every serialize and
// import goes through. A read open takes the file from disk, or, when the
// disk has none, from the loaded container. Files with the packed extensions
// ("vyn", "dmo", "pkd") are held whole in memory: inflated on open, deflated
// on close.
//
// Reads never leave the file's bytes: a read past the end fills the rest of
// the destination with zeros and marks the file damaged, which readers of
// stored formats test to fail their import cleanly. A packed file that is
// not one whole zlib stream opens empty and damaged. A damaged file keeps
// its first fault as text (getDamage), so that the reader that gives up on
// it says in one line what is wrong with which file.
//
// Each packed kind has a budget, the most its content may unpack to: far
// above the largest sensible file of the kind, so that a small file that
// would inflate to gigabytes is refused as soon as inflating passes it (it
// opens empty and damaged, the refusal its fault, which its reader tells
// naming the file). Packed writes keep
// to the same budget, so that what is written can be read back.
//
// Writes go to a temporary file that replaces the target only when the
// close has written everything; after a failed write the previous file is
// still there and the wFile is marked damaged.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "foundation/Array.h"
#include "foundation/Diagnostics.h"
#include "foundation/Object.h"
#include "foundation/Packing.h"
#include "foundation/String.h"
#include "platform/sys/FileShim.h"
#include "platform/sys/Signals.h"

class wFile : public Object {
 public:
  wFile() = default;
  wFile(const String& path, bool write);
  ~wFile() override;
  wFile(const wFile&) = delete;
  wFile& operator=(const wFile&) = delete;

  // Each open is first a step at which a pending stop signal may end the
  // run (sysHonourStopSignal), then the open hook's.
  void open(const String& path, bool write);
  // A read that the content held in memory covers is a plain copy; every
  // other read takes the checked path.
  void read(void* destination, int bytes) {
    if (inMemory && isOpen && !isWrite && bytes > 0 && position >= 0 && bytes <= memoryLength() - position) {
      std::memcpy(destination, memory.data() + position, static_cast<size_t>(bytes));
      position += bytes;
      return;
    }
    readChecked(destination, bytes);
  }
  void write(const void* source, int bytes);
  int size(bool memoryAware);
  int tell();
  void seek(int offset);
  void close();

  bool isOpened() const { return isOpen; }
  bool isWriting() const { return isWrite; }
  // Bytes between the position and the end; 0 when not open for reading.
  int64_t bytesRemaining();
  // For a file read from memory: the next `bytes` bytes where they lie,
  // the position moved past them; they stay valid until the file is
  // closed or its content taken. Null, with nothing moved, for a file
  // streamed from disk or when fewer bytes remain.
  const char* readInPlace(int bytes);
  // Hands the content held in memory to `into` (the file reads nothing
  // more) and returns true; false for a file that holds none.
  bool takeContent(ByteBlock& into);
  // A read ran past the end, the packed content was damaged, or a write
  // failed (then also after close), its open included.
  bool isDamaged() const { return damaged; }
  // Marks the file damaged, `why` the first fault found in it ("stored
  // count 7 does not fit the file"). Nothing is traced: the reader that
  // gives up on the file tells it once, with getDamage.
  void markDamaged(const String& why);
  // Marks the file damaged by a stored number no whole file could hold:
  // "<what> <value> does not fit the file" ("stored count 7 ...").
  void markNotFitting(const char* what, int32_t value);
  // The first fault of a damaged file ("the file could not be created" for
  // a failed write open); empty otherwise.
  const String& getDamage() const { return damage; }

  // The path of the last open, whether it succeeded or not.
  const String& getPath() const { return openedPath; }

  static bool isPackedName(const String& path);
  // The budget of the packed kind the path names, 0 for a plain file.
  static int32_t unpackedBudget(const String& path);

  // Called at the start of every open, before the file is touched: while a
  // part loads, the loading screen (effects/LoadingScreen.h) installs its
  // LoadingScreen::update here and draws one frame per opened file. Null:
  // nothing is called.
  using OpenHook = void (*)();
  static void setOpenHook(OpenHook hook);

 private:
  void openForWrite(const String& path);
  void openForRead(const String& path);
  void openFromDisk(const String& path, FILE* disk);
  void openFromContainer(const String& path, const char* bytes, int32_t count);
  void unpackOrMarkDamaged(const String& path, const char* packed, int32_t count);
  void readChecked(void* destination, int bytes);
  int32_t memoryLength() const { return static_cast<int32_t>(memory.size()); }
  void finishWrite();
  // A fatal error for a use that needs an open file, naming the file.
  void reportNotOpen(const char* text);

  FILE* stream = nullptr;
  bool isOpen = false;
  bool isWrite = false;
  ByteBlock memory;  // the whole content, for files held in memory
  bool inMemory = false;
  int32_t budget = 0;  // of a packed file
  int32_t position = 0;
  bool damaged = false;
  String damage;
  int64_t diskLength = 0;  // of a plain file read from disk
  SysReplaceFile target;   // of a file open for writing
  String openedPath;
};

// A flag in a stored record: one byte, 1 for true and 0 for false. Any
// byte but 0 reads as true; a read past the end, as false.
void writeFlag(wFile& file, bool flag);
bool readFlag(wFile& file);

// Array's stored forms, defined here where wFile is complete.
template <class T, int N>
void Array<T, N>::serialize(wFile& file) {
  file.write(&count, 4);
  file.write(data, static_cast<int>(bytesFor(count)));
}

template <class T, int N>
void Array<T, N>::import(wFile& file) {
  clear();
  int32_t n = 0;
  if (!readCount(file, n, static_cast<int32_t>(sizeof(T)))) return;
  if (!setCountFromFile(n, file)) return;
  // readCount bounded n * sizeof(T) by the bytes left, so it fits an int.
  file.read(data, static_cast<int>(bytesFor(n)));
  if (file.isDamaged()) clear();
}

template <class T, int N>
void Array<T, N>::serializeElements(wFile& file) {
  file.write(&count, 4);
  for (int32_t i = 0; i < count; ++i) data[i].serialize(file);
}

// Element types that are built straight from their stored bytes (see
// StoredRecord in foundation/Object.h).
template <class T, class = void>
struct BuiltFromStoredRecord : std::false_type {};
template <class T>
struct BuiltFromStoredRecord<T, std::void_t<decltype(T::storedBytes)>> : std::is_constructible<T, StoredRecord> {};

// How many elements a stored array reads between two looks at the stop
// request: a huge array is a long step of its own.
constexpr int kStoredElementsPerStopLook = 65536;

// One pass: each slot is constructed and read while it is at hand (the
// elements are exactly T, so their import is called directly), then the
// spare slots are constructed. Records of a fixed size held in memory are
// each constructed once from their bytes where they lie.
template <class T, int N>
void Array<T, N>::importElements(wFile& file) {
  clear();
  int32_t n = 0;
  // Every stored record takes at least one byte.
  if (!readCount(file, n, 1)) return;
  if (!allocateFromFile(n, file)) return;
  StopCheck stopCheck(kStoredElementsPerStopLook);
  if constexpr (BuiltFromStoredRecord<T>::value) {
    int64_t bytes = static_cast<int64_t>(n) * T::storedBytes;
    const char* stored = bytes <= file.bytesRemaining() ? file.readInPlace(static_cast<int>(bytes)) : nullptr;
    if (stored != nullptr) {
      for (int32_t i = 0; i < n; ++i) {
        stopCheck.step();
        new (&data[i]) T(StoredRecord{stored + static_cast<size_t>(i) * T::storedBytes});
      }
      constructSlots(n, capacity);
      return;
    }
  }
  int32_t i = 0;
  for (; i < n && !file.isDamaged(); ++i) {
    stopCheck.step();
    new (&data[i]) T;
    data[i].T::import(file);
  }
  constructSlots(i, capacity);
  // Records cut off by the end of the file are not taken as good.
  if (file.isDamaged()) clear();
}

template <class T, int N>
bool Array<T, N>::setCountFromFile(int32_t n, wFile& file) {
  if (trySetCount(n)) return true;
  reportCannotHold(n, file);
  return false;
}

template <class T, int N>
bool Array<T, N>::allocateFromFile(int32_t n, wFile& file) {
  if (n == 0) return true;
  void* block = canHold(n) ? memTryAlloc(bytesFor(capacityFor(n))) : nullptr;
  if (block == nullptr) {
    reportCannotHold(n, file);
    return false;
  }
  data = static_cast<T*>(block);
  capacity = capacityFor(n);
  count = n;
  return true;
}

template <class T, int N>
void Array<T, N>::reportCannotHold(int32_t n, wFile& file) {
  file.markDamaged(String(n) + " elements of " + String(static_cast<int>(sizeof(T))) + " bytes cannot be allocated");
  clear();
}

template <class T, int N>
bool Array<T, N>::readCount(wFile& file, int32_t& n, int32_t minBytesEach) {
  file.read(&n, 4);
  if (file.isDamaged()) return false;
  int64_t needed = static_cast<int64_t>(n) * minBytesEach;
  if (n < 0 || n > (1 << 30) || needed > file.bytesRemaining()) {
    file.markNotFitting("stored count", n);
    n = 0;
    return false;
  }
  return true;
}
