#pragma once
// The MIDI input of the program: live, the DirectMusic input ports whose
// description is the setting "midiInputPort"; in replay, one port without a
// device that plays back a recorded stream. Port 0 is the one polled. A live
// run records every message it applies and, when the setting "saveDemo" is
// on, writes the recording (packed, extension "dmo") when it is destroyed;
// a run that recorded nothing keeps a stream file already there. Live input
// without a port says so once on the console and runs on without it.
//
// A scene key's way from the keyboard to the scene change, in six hops,
// with what holds the note on each (docs/code.md, "A note, step by step"):
// 1. Port: a JACK server's output connected to the player's own client
//    (its process callback copies the raw bytes into a lock-free ring), an
//    ALSA sequencer port read through RtMidi (its reader thread fills the
//    same ring) or a test's virtual port hands the platform layer
//    (platform/dmusic) the bytes the keyboard sent; they wait there until
//    the next reading.
// 2. Byte stream: the layer cuts the bytes into whole channel messages
//    (`MidiByteStream`: running status filled in, system messages left
//    out); a key struck is a note-on: 0x90, the note, the velocity.
// 3. Buffer event: port 0's `MidiPort::update`, first in every tick, reads
//    the device. `IDirectMusicPort::Read` packs the waiting messages into
//    the port's 1024-byte `IDirectMusicBuffer`, and `MidiPort::read` copies
//    each out as a `MidiBufferEvent` (MidiBufferEvent.h) into the port's
//    batch, a `MidiEventList` (MidiEventList.h) kept to be applied once more
//    after the wait for the first sync note.
// 4. `MidiPort::applyMessage` (MidiPort.cpp): a note-on of 48 to 72 sets
//    its velocity in the port's note table (`getNote`), a release clears it
//    (a tick later when struck in the same tick, MidiPort.h), and either
//    sets the sync value. A live run records each message as a `MidiEvent`
//    (MidiEvent.h) in the `MidiDemo` (MidiDemo.h); a replay starts here
//    instead: `MidiPort::replay` applies the recorded events now due.
// 5. The part: `Application::handOverMidi` (Application.cpp) hands the 50
//    note slots (slot n is note 48 + n) to the part's `setNote`, which
//    keeps them (the demo part in its `NoteTable`, parts/NoteTable.h; its
//    warm-up fills the table with notes of its own); `isNoteOn` reads them.
// 6. The scene change: `DemoPart::chooseScene` (parts/demo/DemoPart.cpp),
//    first in the demo part's render, takes the scene of the last held key
//    of `MidiAssignments::kSceneNotes` (MidiAssignments.h).
// A controller goes the same way up to hop 4, where `MidiPort` keeps its
// value from 0 to 1 (`MidiController`, MidiController.h); at hop 5 the
// part's `setController` stores all 255 in `controllerTable`
// (ControllerValues.h), from which `DemoPart::setLevels` gives each overlay
// layer its level and the fade-glow layer's first rise ends the black
// screen of the setting "waitForFader". The other parts store the values
// and read none (`ZoomBlur`, the one effect that reads the table, is made
// in modes 2, 4, 5 and 6 but never drawn).
#include <cstdint>

#include "app/MidiDemo.h"
#include "app/MidiPort.h"
#include "foundation/Array.h"
#include "foundation/Object.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"

class IDirectMusic;

class Midi : public Object {
 public:
  Midi() = default;
  ~Midi() override;
  Midi(const Midi&) = delete;
  Midi& operator=(const Midi&) = delete;

  void init();
  void getInPorts();

  MidiPort* getPort(int32_t i);
  IDirectMusic* getDirectMusic() { return directMusic; }
  MidiDemo& getDemo() { return demo; }

  // The values of port 0; 0 without it. `getController` keeps the call
  // shape that names a port by its index, but only port 0 is ever polled
  // (a replay has no other, and live input reads the first matching port),
  // so the first argument is not read.
  float getController(int32_t port, int32_t index);
  int32_t getSyncValue();
  int32_t getNote(int32_t index);

  void setDemoFileName(const String& name);
  void loadDemo();
  void saveDemo();

  bool isReplay() const { return replay; }
  const String& getDemoPath() const { return demoPath; }

 private:
  IDirectMusic* directMusic = nullptr;
  Array<RefPtr<MidiPort>> ports;
  // The input ports the last enumeration found, for the line that says
  // none opened.
  Array<String> foundPorts;
  bool replay = false;
  MidiDemo demo;
  String demoPath;
};
