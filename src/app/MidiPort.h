#pragma once
// One MIDI input: a DirectMusic input port read once per frame, or, without
// a device, the replay of the owner's recorded stream. Either way it keeps
// the state the parts see: 255 controller values, the velocities of the notes
// 48 to 72 and the sync value. Only channel 1 is listened to.
//
// The sync value is the note number minus 48, live and in the replay alike,
// so that a replay hands out the values of the run it recorded; it is -100
// until the first note-on.
//
// Every note struck is seen on for at least one tick: a note struck and
// released within one tick (a short key on a slow frame) keeps sounding for
// that tick, and its release takes effect at the start of the next update,
// before anything new; striking it again within the tick cancels the
// release. Only the note table and the sync value wait: the recording keeps
// the release with the time it came, and controllers take the last value.
#include <bitset>
#include <cstdint>

#include "app/MidiController.h"
#include "app/MidiEventList.h"
#include "foundation/Array.h"
#include "foundation/Object.h"
#include "foundation/RefPtr.h"

class IDirectMusicPort;
class IDirectMusicBuffer;
class Midi;
class MidiEvent;

class MidiPort : public Object {
 public:
  static constexpr int32_t controllerCount = 255;
  static constexpr int32_t noteCount = 50;
  static constexpr int32_t firstNote = 48;
  static constexpr int32_t lastNote = 72;
  static constexpr int32_t noSyncYet = -100;
  static constexpr int32_t bufferBytes = 1024;
  // MIDI note numbers, the range a note's release can wait in.
  static constexpr int32_t noteNumbers = 128;

  // Takes over the reference to `port`, which may be null (the replay port).
  MidiPort(Midi* owner, int32_t index, IDirectMusicPort* port);
  ~MidiPort() override;
  MidiPort(const MidiPort&) = delete;
  MidiPort& operator=(const MidiPort&) = delete;

  // Every event waiting at the device; an empty list without one.
  RefPtr<MidiEventList> read();
  // Applies the releases the last update held back, then the device's new
  // events (or, when readDevice is false, the last batch again), recording
  // them when asked; without a device, replays.
  void update(bool record, bool readDevice);

  MidiController& getController(int32_t index) { return controllers[index]; }
  int32_t getSyncValue() const { return syncValue; }
  // The velocity of note 48 + index; -1 outside the 50 entries.
  int32_t getNote(int32_t index) const;
  int32_t getPortIndex() const { return portIndex; }
  bool hasBuffer() const { return buffer != nullptr; }

 private:
  // Appends every event waiting at the device to `list`.
  void readInto(MidiEventList& list);
  void applyMessage(const MidiBufferEvent& message, bool record);
  void applyWaitingReleases();
  void setNoteOn(int32_t note, int32_t velocity);
  void setNoteOff(int32_t note);
  void releaseNote(int32_t note);
  void setController(int32_t number, int32_t raw);
  void recordEvent(int32_t type, int32_t number, float value);
  void replay();
  void applyRecorded(const MidiEvent& event);

  IDirectMusicPort* port;
  IDirectMusicBuffer* buffer = nullptr;
  Midi* midi;
  int32_t portIndex;
  Array<MidiController> controllers;
  Array<int32_t> notes;
  int32_t syncValue = noSyncYet;
  // The batch the last device reading returned, applied again on request;
  // each reading refills it, in the room the readings before made.
  MidiEventList lastBatch;
  // The time of the recorded event the replay applied last.
  float lastReplayTime = 0.0f;
  // By note number: sounding now; struck in this update (not sounding at
  // its start); released in this update after being struck in it, the
  // release waiting for the next update.
  std::bitset<noteNumbers> sounding;
  std::bitset<noteNumbers> struckThisTick;
  std::bitset<noteNumbers> releaseWaiting;
};
