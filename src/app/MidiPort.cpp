#include "app/MidiPort.h"

#include <cmath>

#include "app/Midi.h"
#include "app/MidiServices.h"
#include "foundation/Diagnostics.h"
#include "platform/dmusic/DirectMusic.h"

namespace {

constexpr uint8_t noteOffStatus = 0x80;
constexpr uint8_t noteOnStatus = 0x90;
constexpr uint8_t controlChangeStatus = 0xB0;

// A stored value as a whole number; a damaged value must not make the
// conversion undefined.
int32_t truncateToInt(float value) {
  if (!std::isfinite(value)) return 0;
  if (value >= 2147483520.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A MIDI note number; a live message's data byte may be none.
bool isNoteNumber(int32_t note) { return note >= 0 && note < MidiPort::noteNumbers; }

}  // namespace

MidiPort::MidiPort(Midi* owner, int32_t index, IDirectMusicPort* devicePort)
    : port(devicePort), midi(owner), portIndex(index) {
  controllers.setCount(controllerCount);
  notes.setCount(noteCount);
  notes.fill(0);
  if (port == nullptr) return;
  IDirectMusic* directMusic = midi != nullptr ? midi->getDirectMusic() : nullptr;
  DMUS_BUFFERDESC description = {sizeof(DMUS_BUFFERDESC), 0, GUID_NULL, bufferBytes};
  if (directMusic == nullptr || FAILED(directMusic->CreateMusicBuffer(&description, &buffer, nullptr))) {
    buffer = nullptr;
    fatalError("MidiPort::MidiPort - failed to create buffer");
  }
}

MidiPort::~MidiPort() {
  if (port != nullptr) port->Release();
  if (buffer != nullptr) buffer->Release();
}

RefPtr<MidiEventList> MidiPort::read() {
  RefPtr<MidiEventList> list(new MidiEventList);
  readInto(*list);
  return list;
}

void MidiPort::readInto(MidiEventList& list) {
  if (port == nullptr || buffer == nullptr) return;
  for (;;) {
    HRESULT result = port->Read(buffer);
    if (result == S_FALSE) break;
    if (result != S_OK) {
      fatalError("MidiPort::read - some read error occured");
      break;
    }
    buffer->ResetReadPtr();
    for (;;) {
      REFERENCE_TIME time = 0;
      DWORD group = 0;
      DWORD length = 0;
      LPBYTE bytes = nullptr;
      result = buffer->GetNextEvent(&time, &group, &length, &bytes);
      if (result == S_FALSE) break;
      if (result != S_OK) {
        fatalError("MidiPort::read - some read error occured on events");
        return;
      }
      list.add(time, group, length, bytes);
    }
  }
}

void MidiPort::update(bool record, bool readDevice) {
  applyWaitingReleases();
  if (port == nullptr) {
    replay();
    return;
  }
  if (readDevice) {
    lastBatch.empty();
    readInto(lastBatch);
  }
  for (int32_t i = 0; i < lastBatch.getCount(); ++i) applyMessage(lastBatch[i], record);
}

void MidiPort::applyMessage(const MidiBufferEvent& message, bool record) {
  // Every message listened to carries a status byte and two data bytes;
  // a shorter one is ignored rather than read past its end.
  if (message.getLength() < 3) return;
  const uint8_t* bytes = message.getBytes();
  int32_t first = bytes[1];
  int32_t second = bytes[2];
  switch (bytes[0]) {
    case controlChangeStatus:
      setController(first, second);
      if (record) recordEvent(MidiEvent::controllerChange, first, static_cast<float>(second));
      break;
    case noteOnStatus:
      if (record) recordEvent(MidiEvent::note, first, static_cast<float>(second));
      if (second != 0) {
        setNoteOn(first, second);
      } else {
        setNoteOff(first);
      }
      break;
    case noteOffStatus:
      if (record) recordEvent(MidiEvent::note, first, 0.0f);
      setNoteOff(first);
      break;
    default:
      break;
  }
}

// The releases the last update held back, as if they had come first in
// this one.
void MidiPort::applyWaitingReleases() {
  for (int32_t note = 0; note < noteNumbers; ++note) {
    if (releaseWaiting.test(static_cast<size_t>(note))) releaseNote(note);
  }
  releaseWaiting.reset();
  struckThisTick.reset();
}

void MidiPort::setNoteOn(int32_t note, int32_t velocity) {
  if (isNoteNumber(note)) {
    const size_t bit = static_cast<size_t>(note);
    if (!sounding.test(bit)) struckThisTick.set(bit);
    sounding.set(bit);
    releaseWaiting.reset(bit);
  }
  syncValue = note - firstNote;
  if (note >= firstNote && note <= lastNote) notes[note - firstNote] = velocity;
}

// A note struck in this update is released at the next one, so that the
// parts see it on for this tick.
void MidiPort::setNoteOff(int32_t note) {
  if (isNoteNumber(note) && struckThisTick.test(static_cast<size_t>(note))) {
    releaseWaiting.set(static_cast<size_t>(note));
    return;
  }
  releaseNote(note);
}

void MidiPort::releaseNote(int32_t note) {
  if (isNoteNumber(note)) sounding.reset(static_cast<size_t>(note));
  if (syncValue == note - firstNote) syncValue = 0;
  if (note >= firstNote && note <= lastNote) notes[note - firstNote] = 0;
}

void MidiPort::setController(int32_t number, int32_t raw) {
  if (number < 0 || number >= controllers.getCount()) return;
  controllers[number].setValue(raw);
}

void MidiPort::recordEvent(int32_t type, int32_t number, float value) {
  if (midi == nullptr) return;
  float time = static_cast<float>(midiServices().peekTime());
  midi->getDemo().addEvent(MidiEvent(type, number, value, time));
}

int32_t MidiPort::getNote(int32_t index) const {
  if (index < 0 || index >= notes.getCount()) return -1;
  return notes[index];
}

// Applies every recorded event whose time lies between the one applied last
// and now; the scan starts at the event applied last, so that one is applied
// again each tick, which sets the same state once more.
void MidiPort::replay() {
  if (midi == nullptr) return;
  MidiDemo& demo = midi->getDemo();
  float now = static_cast<float>(midiServices().peekTime());
  float appliedTime = lastReplayTime;
  int32_t start = demo.getPlayIndex() > 0 ? demo.getPlayIndex() : 0;
  for (int32_t j = start; j < demo.getCount(); ++j) {
    const MidiEvent& event = demo.getEvent(j);
    if (!(lastReplayTime <= event.time && event.time <= now)) continue;
    applyRecorded(event);
    demo.setPlayIndex(j);
    appliedTime = event.time;
  }
  lastReplayTime = appliedTime;
}

void MidiPort::applyRecorded(const MidiEvent& event) {
  int32_t value = truncateToInt(event.value);
  if (event.type == MidiEvent::note) {
    // A note number is a MIDI data byte; anything else is a damaged stream.
    if (event.number < 0 || event.number > 127) return;
    if (value != 0) {
      setNoteOn(event.number, value);
    } else {
      setNoteOff(event.number);
    }
  } else if (event.type == MidiEvent::controllerChange) {
    // The number comes from the file: one outside the table is ignored.
    setController(event.number, value);
  }
}
