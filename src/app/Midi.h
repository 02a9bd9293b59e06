#pragma once
// The MIDI input of the program: live, the DirectMusic input ports whose
// description is the setting "midiInputPort"; in replay, one port without a
// device that plays back a recorded stream. Port 0 is the one polled. A live
// run records every message it applies and, when the setting "saveDemo" is
// on, writes the recording (packed, extension "dmo") when it is destroyed.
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

  // The values of port 0; 0 without it. The first argument is not used.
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
