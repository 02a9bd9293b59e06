/*
 * Writes and reads the event's four fields in one shared order; a change to either method must be
 * matched in the other and in storedBytes.
 */
#include "app/MidiEvent.h"

#include "foundation/wFile.h"

MidiEvent::MidiEvent(int32_t eventType, int32_t eventNumber, float eventValue, float eventTime)
    : type(eventType), number(eventNumber), value(eventValue), time(eventTime) {}

void MidiEvent::serialize(wFile& file) {
  file.write(&type, 4);
  file.write(&number, 4);
  file.write(&value, 4);
  file.write(&time, 4);
}

void MidiEvent::import(wFile& file) {
  file.read(&type, 4);
  file.read(&number, 4);
  file.read(&value, 4);
  file.read(&time, 4);
}
