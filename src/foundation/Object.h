#pragma once
// Object: the root of nearly every class, with an intrusive reference count
// and the serialization slots. The count is managed by RefPtr only; values
// derived from Object (Color, Vector, ...) are copied with every field,
// the count included, and are never counted.
#include <cstdint>
#include <cstring>

class wFile;

// The bytes of one stored record of a fixed size where they lie in a file
// held in memory. An element type with a static `storedBytes` and a
// constructor from a StoredRecord is read by Array::importElements in one
// pass, each slot constructed once with what the file holds.
struct StoredRecord {
  const char* bytes;

  // The value stored at byte offset `at`.
  template <class V>
  V get(int at) const {
    V value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
  }
  void copy(void* destination, int at, int count) const { std::memcpy(destination, bytes + at, count); }
};

class Object {
 public:
  Object() = default;
  virtual ~Object() = default;

  // Slot 2: writes the object to the file. The default writes nothing.
  virtual void serialize(wFile& file);
  // Slot 3: reads the object back. The default reads nothing.
  virtual void import(wFile& file);

  void addRef() { ++refCount; }
  // Never deletes: deletion belongs to RefPtr.
  void release() { --refCount; }
  bool isReferenced() const { return refCount > 0; }
  int32_t getRefCount() const { return refCount; }

 private:
  int32_t refCount = 0;
};
