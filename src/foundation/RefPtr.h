#pragma once
// RefPtr: the intrusive reference-counting pointer. Every RefPtr holding an
// object owns one reference; the one that drops the last deletes the object
// through its virtual destructor. The new reference is always taken before
// the old one is dropped, so self-assignment never deletes.
#include "foundation/Object.h"

template <class T>
class RefPtr {
 public:
  RefPtr(T* p = nullptr) : pointer(p) { acquire(); }  // NOLINT: implicit by design
  RefPtr(const RefPtr& other) : pointer(other.pointer) { acquire(); }
  virtual ~RefPtr() { release(); }

  RefPtr& operator=(const RefPtr& other) {
    RefPtr copy(other);
    copy.acquire();
    release();
    pointer = copy.pointer;
    return *this;
  }

  RefPtr& assign(T* p) {
    if (p != nullptr) static_cast<Object*>(p)->addRef();
    release();
    pointer = p;
    return *this;
  }
  RefPtr& operator=(T* p) { return assign(p); }

  T* get() const { return pointer; }
  T* operator->() const { return pointer; }
  T& operator*() const { return *pointer; }
  bool isNull() const { return pointer == nullptr; }

  friend bool operator==(const RefPtr& r, const T* p) { return r.pointer == p; }
  friend bool operator!=(const RefPtr& r, const T* p) { return r.pointer != p; }

 private:
  // The count is always Object's own, even where a class declares an
  // addRef or release of its own for something else.
  void acquire() {
    if (pointer != nullptr) static_cast<Object*>(pointer)->addRef();
  }
  void release() {
    if (pointer == nullptr) return;
    static_cast<Object*>(pointer)->release();
    if (!static_cast<Object*>(pointer)->isReferenced()) {
      delete pointer;
      pointer = nullptr;
    }
  }

  T* pointer;
};

// A RefPtr to a base class holding the same object; the caller's own RefPtr
// keeps its reference.
template <class Base, class Derived>
RefPtr<Base> upcast(RefPtr<Derived> source) {
  return RefPtr<Base>(static_cast<Base*>(source.get()));
}
