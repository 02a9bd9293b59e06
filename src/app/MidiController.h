#pragma once
// One MIDI controller's value, 0 to 1 for the data bytes 0 to 127.
#include "foundation/Object.h"

class MidiController : public Object {
 public:
  void setValue(int raw) { value = static_cast<float>(raw / 127.0); }
  float getValue() const { return value; }

 private:
  float value = 0.0f;
};
