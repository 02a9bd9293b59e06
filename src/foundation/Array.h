#pragma once
// Array: the system's one growable container. Capacity is 0 or a power of
// two of at least 4, grows by doubling and is given back only by clear.
// Every allocated slot always holds a constructed element; elements move
// between blocks as raw bytes, so an element type must not point into itself.
//
// Sizes are computed in size_t: an array holds at most 2^30 elements in a
// block of at most 1 GiB (as large as the largest file content). Growth the
// program asks for beyond that stops it with a diagnostic; a size read from
// a file that cannot be held is reported naming the file, and the file is
// marked damaged.
//
// Two stored forms: the raw form (count, then the bytes of the elements) for
// plain element types, and the element-wise form (count, then each element's
// own serialize) for records. A count read from a file is checked against the
// bytes the file still holds before anything is allocated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "foundation/Diagnostics.h"
#include "foundation/Object.h"
#include "foundation/String.h"
#include "foundation/System.h"

template <class T, int N = 0>
class Array : public Object {
 public:
  // The most elements and the largest block an array holds.
  static constexpr int32_t maxCount = int32_t(1) << 30;
  static constexpr size_t maxBlockBytes = size_t(1) << 30;

  Array() {
    allocate(N);
    constructSlots(0, capacity);
  }
  ~Array() override { clear(); }

  // No copy constructor: copies are made by assignment only.
  Array(const Array&) = delete;

  // Plain elements are copied as bytes into a fresh block; elements that
  // own something (strings, pointers to shared objects) are assigned one by
  // one, so the two arrays never share what an element owns.
  Array& operator=(const Array& other) {
    if (&other == this) return *this;
    clear();
    allocate(other.count);
    if constexpr (std::is_trivially_copyable_v<T>) {
      constructSlots(other.count, capacity);
      memCopy(other.data, data, bytesFor(other.count));
    } else {
      constructSlots(0, capacity);
      for (int32_t i = 0; i < other.count; ++i) data[i] = other.data[i];
    }
    return *this;
  }

  void clear() {
    destroySlots(0, capacity);
    freeStorage();
  }

  void setCount(int32_t n) {
    if (n > capacity) {
      resize(n);
      return;
    }
    for (int32_t i = n; i < count; ++i) {
      data[i].~T();
      new (&data[i]) T;
    }
    count = n;
  }

  // setCount for a size that may not be had: false, and the array as it
  // was, when the block for n elements exceeds the limits or the heap.
  bool trySetCount(int32_t n) {
    if (n > capacity) {
      if (!canHold(n)) return false;
      int32_t c = capacityFor(n);
      void* block = memTryRealloc(data, bytesFor(c));
      if (block == nullptr) return false;
      adoptGrown(static_cast<T*>(block), c);
    }
    setCount(n);
    return true;
  }

  // setCount for a count read from `file`. When the elements cannot be
  // held: the trace "Array::import - can't allocate" naming the count, the
  // element size and the file; the file marked damaged, the array empty.
  bool setCountFromFile(int32_t n, wFile& file);

  T* grow(int32_t n) {
    if (n == 0) return data;
    int32_t old = count;
    setCount(old + n);
    return &data[old];
  }

  int32_t add(const T& value) {
    int32_t i = count;
    grow(1);
    data[i] = value;
    return i;
  }

  void set(int32_t i, const T& value) {
    if (i >= count) setCount(i + 1);
    data[i] = value;
  }

  void fill(const T& value) {
    for (int32_t i = 0; i < count; ++i) data[i] = value;
  }

  void remove(int32_t i) {
    if (count > 1) data[i] = data[count - 1];
    setCount(count - 1);
  }

  T* at(int32_t i) { return data + i; }
  const T* at(int32_t i) const { return data + i; }
  T& operator[](int32_t i) { return data[i]; }
  const T& operator[](int32_t i) const { return data[i]; }

  int32_t getCount() const { return count; }
  int32_t getCapacity() const { return capacity; }

  // Raw form: for plain element types only.
  void serialize(wFile& file) override;
  void import(wFile& file) override;

  // Element-wise form: each element serializes itself.
  void serializeElements(wFile& file);
  void importElements(wFile& file);

  // The capacity for n elements: the smallest power of two >= 4 and >= n
  // (n at most maxCount).
  static int32_t capacityFor(int64_t n) {
    int64_t c = 4;
    while (c < n) c *= 2;
    return c < maxCount ? static_cast<int32_t>(c) : maxCount;
  }
  // Whether n elements fit the limits at all.
  static bool canHold(int64_t n) {
    return n >= 0 && n <= maxCount && static_cast<size_t>(capacityFor(n)) <= maxBlockBytes / sizeof(T);
  }

 private:
  // Reads a stored count and checks that `minBytesEach` bytes per element
  // remain in the file; a damaged count leaves the array empty.
  static bool readCount(wFile& file, int32_t& n, int32_t minBytesEach);
  // For an empty array without a block: a block for n elements whose slots
  // the caller constructs (count n), or the report of setCountFromFile.
  bool allocateFromFile(int32_t n, wFile& file);
  void reportCannotHold(int32_t n, wFile& file);

  static size_t bytesFor(int32_t elements) { return static_cast<size_t>(elements) * sizeof(T); }

  // Growth the program asked for and the limits cannot give: the program
  // ends, and the user reads why on the console.
  [[noreturn]] static void cannotHold(int32_t n) {
    consoleWarning(String("Array::setCount - can't allocate ") + String(n) + " elements of " +
                   String(static_cast<int>(sizeof(T))) + " bytes");
    std::abort();
  }

  void allocate(int32_t n) {
    freeStorage();
    if (!canHold(n)) cannotHold(n);
    int32_t c = capacityFor(n);
    data = static_cast<T*>(memAlloc(bytesFor(c)));
    capacity = c;
    count = n;
  }

  void freeStorage() {
    if (data != nullptr) memFree(data);
    data = nullptr;
    count = 0;
    capacity = 0;
  }

  void resize(int32_t n) {
    if (n > capacity) reallocate(n);
    setCount(n);
  }

  void reallocate(int32_t n) {
    if (!canHold(n)) cannotHold(n);
    int32_t c = capacityFor(n);
    adoptGrown(static_cast<T*>(memRealloc(data, bytesFor(c))), c);
  }

  // The block grown to c slots, holding the old slots' bytes: elements and
  // the constructed spare slots move as they are, only the new slots are
  // constructed.
  void adoptGrown(T* block, int32_t c) {
    data = block;
    constructSlots(capacity, c);
    capacity = c;
  }

  // Default construction of a trivial type does nothing: its slots need no
  // pass (a pass over a huge block of bytes would be a long step).
  void constructSlots(int32_t from, int32_t to) {
    if constexpr (!std::is_trivially_default_constructible_v<T>) {
      for (int32_t i = from; i < to; ++i) new (&data[i]) T;
    }
  }
  // The slots hold exactly T, so the destructor is called directly.
  void destroySlots(int32_t from, int32_t to) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (int32_t i = from; i < to; ++i) data[i].T::~T();
    }
  }

  T* data = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

// The stored forms need the whole wFile; it includes this header first.
#include "foundation/wFile.h"
