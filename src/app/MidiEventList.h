#pragma once
// The list holds the device's messages (MidiBufferEvent) of one port reading.
// They stay in arrival order.
#include <cstdint>

#include "app/MidiBufferEvent.h"
#include "foundation/Array.h"
#include "foundation/Object.h"

class MidiEventList : public Object {
 public:
  void add(int64_t time, uint32_t group, uint32_t length, const uint8_t* bytes) {
    events.grow(1)->assign(time, group, length, bytes);
  }
  // No event, the room for them kept.
  void empty() { events.setCount(0); }
  int32_t getCount() const { return events.getCount(); }
  const MidiBufferEvent& operator[](int32_t i) const { return events[i]; }

 private:
  Array<MidiBufferEvent> events;
};
