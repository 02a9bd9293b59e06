#pragma once
// VrmlSection: one entry of the tree the VRML reader builds, a named, typed
// field or child node. The value is one word: a plain value (bool, float,
// int) or a pointer the section owns, chosen by the kind. A node's list is
// shared by reference count (USE), so the section holds one reference on it.
//
// Sections live by value inside an Array and move between its blocks as raw
// bytes; they are never copied, so each owned value has exactly one owner.
#include <cstdint>

#include "foundation/Object.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Vector.h"

class VrmlArray;
class VrmlSectionList;

class VrmlSection : public Object {
 public:
  // Releasing a huge tree looks at the stop request every so many sections.
  static constexpr int sectionsPerStopLook = 65536;

  enum Kind : int32_t {
    kindNone = 0,
    kindBool = 1,
    kindFloat = 2,
    kindInt = 3,
    kindVector = 5,
    kindArray = 6,
    kindList = 7,
    kindString = 8,
    kindQuaternion = 9,
  };

  VrmlSection() = default;
  ~VrmlSection() override;
  VrmlSection(const VrmlSection&) = delete;
  VrmlSection& operator=(const VrmlSection&) = delete;

  const String& getName() const { return name; }
  const String& getType() const { return type; }
  int getKind() const { return kind; }
  void setName(const String& text) { name = text; }
  void setType(const String& text) { type = text; }
  // The line of the file a node section's keyword stands on (from 1), for
  // the messages about the node; 0 for other sections.
  int getLine() const { return line; }
  void setLine(int number) { line = number; }

  // Typed reads: a section of another kind answers false, 0 or null.
  bool getBool() const { return kind == kindBool && value.boolean; }
  float getFloat() const { return kind == kindFloat ? value.real : 0.0f; }
  int getInt() const { return kind == kindInt ? value.integer : 0; }
  const Vector* getVector() const { return kind == kindVector ? value.vector : nullptr; }
  VrmlArray* getArray() const { return kind == kindArray ? value.array : nullptr; }
  VrmlSectionList* getList() const { return kind == kindList ? value.list : nullptr; }
  const String* getString() const { return kind == kindString ? value.text : nullptr; }
  const Quaternion* getQuaternion() const { return kind == kindQuaternion ? value.quaternion : nullptr; }

  // Each setter drops the previous value first.
  void setBool(bool v);
  void setFloat(float v);
  void setInt(int v);
  void setVector(const Vector& v);
  void setArray(VrmlArray* owned);
  // Takes one reference on the list; null leaves a node section without list.
  void setList(VrmlSectionList* shared);
  void setString(const String& v);
  void setQuaternion(const Quaternion& v);
  void clearValue();

 private:
  union Value {
    bool boolean;
    float real;
    int32_t integer;
    Vector* vector;
    VrmlArray* array;
    VrmlSectionList* list;
    String* text;
    Quaternion* quaternion;
  };

  String name;
  String type;
  int32_t kind = kindNone;
  int32_t line = 0;  // in the room the value's alignment leaves after the kind
  Value value{};
};
