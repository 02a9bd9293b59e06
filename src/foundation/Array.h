#pragma once
// Array: the system's one growable container. Capacity is 0 or a power of
// two of at least 4, grows by doubling and is given back only by clear.
// Every allocated slot always holds a constructed element; elements move
// between blocks as raw bytes, so an element type must not point into itself.
//
// Two stored forms: the raw form (count, then the bytes of the elements) for
// plain element types, and the element-wise form (count, then each element's
// own serialize) for records. A count read from a file is checked against the
// bytes the file still holds before anything is allocated.
#include <cstdint>
#include <type_traits>

#include "foundation/Diagnostics.h"
#include "foundation/Object.h"
#include "foundation/String.h"
#include "foundation/System.h"

template <class T, int N = 0>
class Array : public Object {
 public:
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
      memCopy(other.data, data, other.count * static_cast<int32_t>(sizeof(T)));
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

  // The capacity for n elements: the smallest power of two >= 4 and >= n.
  static int32_t capacityFor(int32_t n) {
    int32_t c = 4;
    while (c < n) c *= 2;
    return c;
  }

 private:
  // Reads a stored count and checks that `minBytesEach` bytes per element
  // remain in the file; a damaged count leaves the array empty.
  static bool readCount(wFile& file, int32_t& n, int32_t minBytesEach);

  void allocate(int32_t n) {
    freeStorage();
    int32_t c = capacityFor(n);
    data = static_cast<T*>(memAlloc(c * static_cast<int32_t>(sizeof(T))));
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
    int32_t c = capacityFor(n);
    T* block = static_cast<T*>(memAlloc(c * static_cast<int32_t>(sizeof(T))));
    int32_t k = count < n ? count : n;
    memCopy(data, block, k * static_cast<int32_t>(sizeof(T)));
    for (int32_t i = k; i < c; ++i) new (&block[i]) T;
    destroySlots(k, capacity);
    if (data != nullptr) memFree(data);
    data = block;
    capacity = c;
    count = k;
  }

  void constructSlots(int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) new (&data[i]) T;
  }
  void destroySlots(int32_t from, int32_t to) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (int32_t i = from; i < to; ++i) data[i].~T();
    }
  }

  T* data = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

// The stored forms need the whole wFile; it includes this header first.
#include "foundation/wFile.h"
