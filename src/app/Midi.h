#pragma once
// The MIDI input of the program: live, the DirectMusic input ports whose
// description is the setting "midiInputPort"; in replay, one port without a
// device that plays back a recorded stream. Port 0 is the one polled. A live
// run records every message it applies and, when the setting "saveDemo" is
// on, writes the recording (packed, extension "dmo") when it is destroyed;
// a run that recorded nothing keeps a stream file already there. Live input
// without a port says so once on the console and runs on without it.
//
// A controller's way from the keyboard to what it moves, in eight hops:
// 1. An ALSA sequencer port or a JACK server's port read through RtMidi
//    (platform/dmusic/SequencerPorts.cpp), or a test's virtual port
//    (VirtualMidiPort.cpp), is a `MidiSource` (DirectMusicInternal.h) that
//    hands out the messages.
// 2. `InputPort::Read` (InputPort.cpp) packs the messages waiting there into
//    a `MusicBuffer` (MusicBuffer.cpp), both behind the DirectMusic
//    interfaces of platform/dmusic/DirectMusic.h.
// 3. `MidiPort::read` (MidiPort.cpp) copies the buffer's events into a
//    `MidiEventList` (MidiEventList.h) of `MidiBufferEvent`s
//    (MidiBufferEvent.h): the device's messages as they came.
// 4. `MidiPort::applyMessage` sets the state: a controller change its
//    `MidiController` (MidiController.h, 0 to 1), a note its velocity and the
//    sync value (a note struck and released within one tick is released at
//    the next, MidiPort.h). A live run records each message as a `MidiEvent`
//    (MidiEvent.h) in the `MidiDemo` (MidiDemo.h); a replay skips hops 1 to 3
//    and applies the recorded events instead (`MidiPort::replay`).
// 5. `Midi` (this file) answers for port 0: `getController`, `getNote`,
//    `getSyncValue`.
// 6. `Application::handOverMidi` (Application.cpp), first in every `tick`,
//    has port 0 run hops 2 to 4 (`MidiPort::update`), then hands every
//    controller (`MidiPort::controllerCount`), the sync value and every note
//    (`MidiPort::noteCount`) to the part.
// 7. The part's `setController` stores each value in `controllerTable`
//    (ControllerValues.h), the one table controllers are read from.
// 8. What reads it: the demo part (mode 1) alone. `DemoPart::setLevels`
//    (parts/demo/DemoPart.cpp) gives each overlay layer its level from its
//    controller (MidiAssignments.h), and the fade-glow layer's first rise
//    ends the black screen `DemoPart::render` shows under the setting
//    "waitForFader". The other parts store the values and read none: the
//    one effect that reads the table itself, `ZoomBlur`, is made in modes
//    2, 4, 5 and 6 but never drawn.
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
  bool replay = false;
  MidiDemo demo;
  String demoPath;
};
