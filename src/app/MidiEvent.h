#pragma once
// The recorded event: a message the port applied, with its clock time.
// A controller change or a note, as the recorded stream (MidiDemo) stores
// and replays it; stored as four 4-byte fields.
#include <cstdint>

#include "foundation/Object.h"

class MidiEvent : public Object {
 public:
  static constexpr int32_t controllerChange = 1;
  static constexpr int32_t note = 2;
  static constexpr int32_t storedBytes = 16;

  MidiEvent() = default;
  MidiEvent(int32_t type, int32_t number, float value, float time);

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  int32_t type = 0;
  int32_t number = 0;
  float value = 0.0f;
  float time = 0.0f;
};
