#pragma once
// Object: the root of nearly every class, with an intrusive reference count
// and the serialization slots. The count is managed by RefPtr only; values
// derived from Object (Color, Vector, ...) are copied with every field,
// the count included, and are never counted.
#include <cstdint>

class wFile;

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
