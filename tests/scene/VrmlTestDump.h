/*
 * Turns a section tree into one line of text by recursion: dumpList joins its sections with
 * spaces, dumpSection puts name and type before the value, and dumpValue goes back into dumpList
 * for a nested list. The section's kind picks the getter and the brackets. Nothing is sorted, so
 * two dumps match only if the sections come in the same order.
 */
#pragma once
// A compact text form of a VRML section tree, so tests compare whole trees:
//   name:type=value   for fields (Bool 1/0, numbers, (x,y,z), "text")
//   name:type{...}    for node lists ({null} for a node without list)
//   name:type[...]    for arrays, elements by value
#include <cstdio>
#include <string>

#include "scene/VrmlArray.h"
#include "scene/VrmlSection.h"
#include "scene/VrmlSectionList.h"

// %g keeps six significant digits and drops trailing zeros, so 0.5f gives "0.5" and 2.0f gives
// "2"; smaller differences do not show in a dump.
inline std::string dumpNumber(float v) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", static_cast<double>(v));
  return text;
}

// Declared ahead because dumpValue and dumpList call each other.
std::string dumpList(const VrmlSectionList& list);

inline std::string dumpValue(const VrmlSection& s) {
  switch (s.getKind()) {
    case VrmlSection::kindBool:
      return s.getBool() ? "=1" : "=0";
    case VrmlSection::kindFloat:
      return "=" + dumpNumber(s.getFloat());
    case VrmlSection::kindInt:
      return "=" + std::to_string(s.getInt());
    case VrmlSection::kindVector: {
      const Vector& v = *s.getVector();
      return "=(" + dumpNumber(v.getX()) + "," + dumpNumber(v.getY()) + "," + dumpNumber(v.getZ()) + ")";
    }
    case VrmlSection::kindQuaternion: {
      const Quaternion& q = *s.getQuaternion();
      return "=(" + dumpNumber(q.getX()) + "," + dumpNumber(q.getY()) + "," + dumpNumber(q.getZ()) + "," +
             dumpNumber(q.getW()) + ")";
    }
    case VrmlSection::kindString:
      return "=\"" + std::string(s.getString()->getChars()) + "\"";
    case VrmlSection::kindArray: {
      const VrmlArray* array = s.getArray();
      if (array == nullptr) return "[no array]";
      std::string out = "[";
      for (int i = 0; i < array->getCount(); ++i) {
        if (i > 0) out += " ";
        // Scalar elements come back with a leading "=", which substr(1) cuts off: ints 1 and 2
        // give "[1 2]".
        out += dumpValue(array->getElement(i)).substr(1);
      }
      return out + "]";
    }
    case VrmlSection::kindList:
      // A null list reads "{null}" and an empty one "{}", so a comparison tells them apart.
      return s.getList() == nullptr ? "{null}" : "{" + dumpList(*s.getList()) + "}";
    default:
      return "";
  }
}

inline std::string dumpSection(const VrmlSection& s) {
  return std::string(s.getName().getChars()) + ":" + s.getType().getChars() + dumpValue(s);
}

inline std::string dumpList(const VrmlSectionList& list) {
  std::string out;
  for (int i = 0; i < list.getCount(); ++i) {
    if (i > 0) out += " ";
    out += dumpSection(list.getSection(i));
  }
  return out;
}
