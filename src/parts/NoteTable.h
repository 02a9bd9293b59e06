#pragma once
// NoteTable: the velocities of the fifty MIDI note slots (slot n is note
// 48 + n) as the application last handed them to a part; every slot 0
// until then, and slots outside 0 to 49 read 0 and are not stored.
#include <cstdint>

class NoteTable {
 public:
  static constexpr int kSlots = 50;

  int32_t get(int32_t slot) const { return slot >= 0 && slot < kSlots ? velocities[slot] : 0; }
  void set(int32_t slot, int32_t velocity) {
    if (slot >= 0 && slot < kSlots) velocities[slot] = velocity;
  }

 private:
  int32_t velocities[kSlots] = {};
};
