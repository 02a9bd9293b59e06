// The recorded MIDI stream (a packed "dmo" file) on any content: it loads
// whole or is refused as damaged and empty; a loaded stream replays frame by
// frame at any clock times without leaving its events or the port's tables;
// what loaded writes back byte for byte.
//
// The input is the stream's content; the target packs it, so mutations
// reach the events instead of breaking the zlib stream.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Midi.h"
#include "app/MidiDemo.h"
#include "app/MidiPort.h"
#include "app/MidiServices.h"
#include "foundation/Packing.h"
#include "foundation/wFile.h"
#include "support/FuzzSupport.h"

namespace {

double clockNow = 0.0;

void scriptServices() {
  MidiServices& services = midiServices();
  services.peekTime = [] { return clockNow; };
  services.getString = [](SettingKey) { return String(); };
  services.getBool = [](SettingKey) { return false; };
  services.buildFilePath = [](const String& name, const char* extension, const char*) {
    return String(fuzzScratch().c_str()) + name + "." + extension;
  };
  services.registerUsedFile = [](const String&) {};
}

// The frame times of a replay: from before the first event to after the
// last, in even steps; a stream of unusable times is played over 0..10 s.
std::vector<double> frameTimes(const MidiDemo& demo) {
  double first = 0.0, last = 10.0;
  if (demo.getCount() > 0) {
    first = static_cast<double>(demo.getEvent(0).time);
    last = static_cast<double>(demo.getEvent(demo.getCount() - 1).time);
  }
  if (!std::isfinite(first) || !std::isfinite(last) || !(last >= first) || last - first > 1e6) {
    first = 0.0;
    last = 10.0;
  }
  std::vector<double> times;
  for (int frame = 0; frame <= 40; ++frame) times.push_back(first - 1.0 + (last - first + 2.0) * frame / 40.0);
  return times;
}

void replay(Midi& midi) {
  MidiPort* port = midi.getPort(0);
  FUZZ_CHECK(port != nullptr && !port->hasBuffer());
  for (double t : frameTimes(midi.getDemo())) {
    clockNow = t;
    port->update(false, true);
    FUZZ_CHECK(midi.getDemo().getPlayIndex() >= 0 && midi.getDemo().getPlayIndex() <= midi.getDemo().getCount());
  }
  // The values the parts read, at the table edges and just outside them.
  for (int32_t i : {-1, 0, 24, MidiPort::noteCount - 1, MidiPort::noteCount}) midi.getNote(i);
  for (int32_t i : {-1, 0, 127, MidiPort::controllerCount - 1, MidiPort::controllerCount}) {
    float value = midi.getController(0, i);
    (void)value;
  }
  midi.getSyncValue();
}

std::vector<char> storedForm(MidiDemo& demo, const std::string& path) {
  {
    wFile out(String(path.c_str()), true);
    demo.serialize(out);
    out.close();
    FUZZ_CHECK(!out.isDamaged());
  }
  return fuzzReadFile(path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzSetUp();
  scriptServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  std::vector<char> packed;
  FUZZ_CHECK(compressMemory(data, static_cast<int32_t>(size), packed));
  fuzzWriteFile(fuzzScratch() + "run.dmo", packed.data(), packed.size());

  Midi midi;
  midi.setDemoFileName("run");
  midi.loadDemo();
  FUZZ_CHECK(midi.isReplay());
  MidiDemo& demo = midi.getDemo();
  bool loaded = demo.getCount() > 0;
  FUZZ_CHECK(demo.getCount() <= static_cast<int32_t>(size / MidiEvent::storedBytes));
  if (loaded) {
    // What loaded is exactly the content (the count and whole events, nothing after them is read).
    std::vector<char> once = storedForm(demo, fuzzScratch() + "copy.bin");
    FUZZ_CHECK(once.size() <= size && std::equal(once.begin(), once.end(), reinterpret_cast<const char*>(data)));
  }
  replay(midi);
  clockNow = 0.0;
  fuzzResetState();
  return 0;
}
