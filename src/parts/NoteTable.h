#pragma once
// NoteTable: the velocities of the fifty MIDI note slots (slot n is note
// 48 + n) as the application last handed them to a part; every slot 0
// until then, and slots outside 0 to 49 read 0 and are not stored. A key
// holds only slots 0 to 24 (MidiAssignments::kLastNoteSlot): the port writes
// notes 48 to 72, so slots 25 to 49 stay 0 whatever is played.
#include <cstdint>

#include "app/MidiPort.h"

class NoteTable {
 public:
  static constexpr int kSlots = MidiPort::noteCount;

  int32_t get(int32_t slot) const { return slot >= 0 && slot < kSlots ? velocities[slot] : 0; }
  void set(int32_t slot, int32_t velocity) {
    if (slot >= 0 && slot < kSlots) velocities[slot] = velocity;
  }

 private:
  int32_t velocities[kSlots] = {};
};
