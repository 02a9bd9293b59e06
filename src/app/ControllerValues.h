#pragma once
// ControllerValues: the last MIDI controller values the part received, each
// 0 to 1, indexed by controller number. The one instance, `controllerTable`,
// lets effects deep inside a part read a controller without a path to it.
#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Object.h"

class ControllerValues : public Object {
 public:
  // Stores the value at the index; the table grows to index + 1 entries
  // when needed (new entries 0.0). A negative index is ignored.
  void set(int32_t index, float value);
  // The value at the index; 0.0 beyond the entries the table holds.
  float get(int32_t index) const;
  int32_t getCount() const { return values.getCount(); }
  void clear() { values.clear(); }

  Array<float> values;
};

extern ControllerValues controllerTable;
