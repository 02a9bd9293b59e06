#pragma once
// The reference count shared by every object of the layer: creation hands
// out the first reference, the last Release destroys the object.
#include "platform/d3d8/d3d8.h"

template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++references; }
  ULONG Release() override {
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }
  ULONG referenceCount() const { return references; }

 protected:
  virtual ~RefCounted() = default;

 private:
  ULONG references = 1;
};
