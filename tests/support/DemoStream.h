#pragma once
// The moments of a recorded stream that the tests of the default demo read
// off the stream instead of keeping them by hand: where it ends (its last
// event: in the default data, the final scene's key released) and when a
// key was last pressed; and the end of the default data's "demo" stream
// itself, read as the player reads it. Header-only.
#include "app/MidiDemo.h"
#include "app/MidiEvent.h"
#include "app/MidiPort.h"
#include "foundation/FilePaths.h"
#include "foundation/String.h"
#include "foundation/wFile.h"

// The time of the stream's last event; 0 for a stream without events.
inline double streamEnd(const MidiDemo& demo) {
  return demo.getCount() == 0 ? 0.0 : static_cast<double>(demo.getEvent(demo.getCount() - 1).time);
}

// When the key of note slot `slot` was last pressed; -1 when never.
inline double lastPress(const MidiDemo& demo, int slot) {
  for (int i = demo.getCount() - 1; i >= 0; --i) {
    const MidiEvent& e = demo.getEvent(i);
    if (e.type == MidiEvent::note && e.number == MidiPort::firstNote + slot && e.value != 0) {
      return static_cast<double>(e.time);
    }
  }
  return -1.0;
}

// The end of the default data's demo stream, with the file layer on the
// default data (a DefaultDataScope alive); 0 when it cannot be read.
inline double defaultDemoStreamEnd() {
  String path;
  if (!buildFilePath(path, "demo", "dmo", "demo")) return 0.0;
  MidiDemo demo;
  wFile file(path, false);
  demo.import(file);
  if (file.isOpened()) file.close();
  return streamEnd(demo);
}
