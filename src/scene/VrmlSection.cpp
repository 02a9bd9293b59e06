/*
 * Each value setter frees the old value through clearValue before it stores the new kind and value
 * together, so the kind tells which union member is live. Vectors, strings and quaternions are
 * copied to the heap, an array is taken over from the caller, and a list is shared by count.
 */
#include "scene/VrmlSection.h"

#include "platform/sys/Signals.h"
#include "scene/VrmlArray.h"
#include "scene/VrmlSectionList.h"

namespace {

// The release of a huge tree (millions of sections) is a long step of its
// own.
StopCheck releaseStopCheck{VrmlSection::sectionsPerStopLook};

}  // namespace

VrmlSection::~VrmlSection() {
  releaseStopCheck.step();
  clearValue();
}

void VrmlSection::clearValue() {
  switch (kind) {
    case kindVector:
      delete value.vector;
      break;
    case kindArray:
      delete value.array;
      break;
    case kindList:
      if (value.list != nullptr) {
        value.list->release();
        if (!value.list->isReferenced()) delete value.list;
      }
      break;
    case kindString:
      delete value.text;
      break;
    case kindQuaternion:
      delete value.quaternion;
      break;
    default:
      break;
  }
  kind = kindNone;
  value = Value{};
}

void VrmlSection::setBool(bool v) {
  clearValue();
  kind = kindBool;
  value.boolean = v;
}

void VrmlSection::setFloat(float v) {
  clearValue();
  kind = kindFloat;
  value.real = v;
}

void VrmlSection::setInt(int v) {
  clearValue();
  kind = kindInt;
  value.integer = v;
}

void VrmlSection::setVector(const Vector& v) {
  clearValue();
  kind = kindVector;
  value.vector = new Vector(v);
}

void VrmlSection::setArray(VrmlArray* owned) {
  clearValue();
  kind = kindArray;
  value.array = owned;
}

void VrmlSection::setList(VrmlSectionList* shared) {
  // The new reference is taken before the old one goes: if the section is given the list it
  // already holds, with no other holder, clearing first would delete the very list being stored.
  if (shared != nullptr) shared->addRef();
  clearValue();
  kind = kindList;
  value.list = shared;
}

void VrmlSection::setString(const String& v) {
  clearValue();
  kind = kindString;
  value.text = new String(v);
}

void VrmlSection::setQuaternion(const Quaternion& v) {
  clearValue();
  kind = kindQuaternion;
  value.quaternion = new Quaternion(v);
}
