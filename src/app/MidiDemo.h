#pragma once
// The recorded stream: every controller and note message of a live run with
// its clock time, kept in ascending time, and the replay's position in it.
// Stored as an int32 count followed by the events.
#include <cstdint>

#include "app/MidiEvent.h"
#include "foundation/Array.h"
#include "foundation/Object.h"

class MidiDemo : public Object {
 public:
  void serialize(wFile& file) override;
  // A stream whose count does not fit the file's bytes, or that is cut
  // short, is reported and leaves the recording empty.
  void import(wFile& file) override;

  // Keeps the events in ascending time; an event of equal time goes after
  // the ones already there.
  void addEvent(const MidiEvent& event);

  int32_t getCount() const { return events.getCount(); }
  const MidiEvent& getEvent(int32_t i) const { return events[i]; }
  int32_t getPlayIndex() const { return playIndex; }
  void setPlayIndex(int32_t index) { playIndex = index; }

 private:
  int32_t playIndex = 0;
  Array<MidiEvent> events;
};
