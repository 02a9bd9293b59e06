#pragma once
// VrmlSectionList: the fields and child nodes of one VRML node, in file
// order. Shared by reference count between the node's section and every
// section that refers to the node by USE.
#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Object.h"
#include "scene/VrmlSection.h"

class VrmlSectionList : public Object {
 public:
  int getCount() const { return sections.getCount(); }
  VrmlSection& getSection(int i) { return sections[i]; }
  const VrmlSection& getSection(int i) const { return sections[i]; }
  // A new empty section at the end. Appending may move the earlier sections,
  // so a reference to one is good only until the next append.
  VrmlSection& addSection() { return *sections.grow(1); }

  // Marks the list as seen by the name search numbered `search`, so a list
  // shared by several sections is looked through once.
  bool markVisited(uint32_t search) {
    if (visitedBy == search) return false;
    visitedBy = search;
    return true;
  }

 private:
  Array<VrmlSection> sections;
  uint32_t visitedBy = 0;
};
