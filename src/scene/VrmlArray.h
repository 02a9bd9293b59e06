#pragma once
// VrmlArray: the elements of one VRML array field, in file order. Elements
// are sections with an empty name and an empty type.
#include "foundation/Array.h"
#include "foundation/Object.h"
#include "scene/VrmlSection.h"

class VrmlArray : public Object {
 public:
  int getCount() const { return elements.getCount(); }
  VrmlSection& getElement(int i) { return elements[i]; }
  const VrmlSection& getElement(int i) const { return elements[i]; }
  // n new empty elements at the end, the first of them; earlier references
  // may move.
  VrmlSection* addElements(int n) { return elements.grow(n); }

 private:
  Array<VrmlSection> elements;
};
