/*
 * Stores the recorded events and reads them back, and inserts new ones by time. A failed import
 * ends with one report.
 */
#include "app/MidiDemo.h"

#include "foundation/Diagnostics.h"
#include "foundation/wFile.h"

namespace {

// The stream's one message: the first fault found in it, and the file.
void reportDamage(const wFile& file) {
  fatalError(String("MidiDemo::import - damaged stream") + because(file.getDamage()) + ":[" +
             quotedInput(file.getPath()) + "]");
}

}  // namespace

void MidiDemo::serialize(wFile& file) { events.serializeElements(file); }

void MidiDemo::import(wFile& file) {
  events.clear();
  playIndex = 0;
  int32_t count = 0;
  file.read(&count, 4);
  // An unopened file has reported its error already.
  if (!file.isOpened()) return;
  // Dividing the bytes left bounds the count before any room is made for it: with 40 bytes left at
  // 16 an event, a count of 3 is refused.
  if (!file.isDamaged() && (count < 0 || count > file.bytesRemaining() / MidiEvent::storedBytes)) {
    file.markNotFitting("stored count", count);
  }
  if (file.isDamaged() || !events.setCountFromFile(count, file)) {
    reportDamage(file);
    return;
  }
  for (int32_t i = 0; i < count; ++i) events[i].import(file);
  if (file.isDamaged()) {
    events.clear();
    reportDamage(file);
  }
}

void MidiDemo::addEvent(const MidiEvent& event) {
  int32_t count = events.getCount();
  if (count == 0 || !(event.time < events[count - 1].time)) {
    events.add(event);
    return;
  }
  // The last event is later than the new one here, so the search stops inside the array. With
  // times 1, 2, 2, 3 a new 2 goes in at index 3.
  int32_t at = 0;
  while (!(events[at].time > event.time)) ++at;
  events.grow(1);
  for (int32_t i = count; i > at; --i) events[i] = events[i - 1];
  events[at] = event;
}
