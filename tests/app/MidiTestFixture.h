#pragma once
// A live or replayed Midi on a scripted clock: the MIDI services and the
// dmusic layer read the fixture's `now`, the settings come from its fields,
// and one virtual keyboard named "Keyboard" is there to play on.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/Midi.h"
#include "app/MidiServices.h"
#include "foundation/String.h"
#include "foundation/wFile.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/Quit.h"
#include "support/TempDir.h"

using Bytes = std::vector<uint8_t>;

// The console line of live input without a port: quoting the port asked
// for, or saying that "midiInputPort" is not set, then the input ports the
// layer found (`found`, as the settings compare them).
inline std::string noPortLine(const std::string& wanted, const std::vector<std::string>& found) {
  std::string line =
      wanted.empty()
          ? "Midi::init - no MIDI input port opened, the setting \"midiInputPort\" is not set: the show runs without "
            "live input"
          : "Midi::init - no MIDI input port opened for the setting \"midiInputPort\", the show runs without live "
            "input:" +
                wanted;
  if (found.empty()) return line + "; no MIDI input port was found";
  line += "; the ports found:";
  for (size_t i = 0; i < found.size(); ++i) line += (i == 0 ? " \"" : ", \"") + found[i] + "\"";
  return line;
}
// The sync value before the first note-on.
constexpr int32_t kNoSync = MidiPort::noSyncYet;

class MidiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dmusicUseSystemPorts(false);
    dmusicSetTimeSource([this] { return now; });
    keyboard = dmusicAddVirtualPort(u"Keyboard");
    MidiServices& services = midiServices();
    services.peekTime = [this] { return now; };
    services.getString = [this](SettingKey key) {
      return key == SettingKey::midiInputPort ? String(inputPort.c_str()) : String();
    };
    services.getBool = [this](SettingKey key) { return key == SettingKey::saveDemo && saveDemoSetting; };
    services.buildFilePath = [this](const String& name, const char* extension, const char* category) {
      categories.emplace_back(category);
      return String(dir.path().c_str()) + name + "." + extension;
    };
    services.registerUsedFile = [this](const String& path) { registered.emplace_back(path.getChars()); };
  }

  void TearDown() override {
    resetMidiServices();
    dmusicRemoveVirtualPorts();
    dmusicSetTimeSource(nullptr);
    dmusicUseSystemPorts(true);
    sysClearFaults();
    sysTakeQuitRequest();
  }

  std::unique_ptr<Midi> liveMidi(const char* demoName = "run") {
    auto midi = std::make_unique<Midi>();
    midi->setDemoFileName(demoName);
    midi->init();
    return midi;
  }

  std::unique_ptr<Midi> replayMidi(const char* demoName = "run") {
    auto midi = std::make_unique<Midi>();
    midi->setDemoFileName(demoName);
    midi->loadDemo();
    return midi;
  }

  void play(const Bytes& message, double at = 0.0) { dmusicQueueMessage(keyboard, message, at); }

  // Writes `unpacked` as a packed stream file named name.dmo.
  void writeStream(const char* name, const Bytes& unpacked) {
    wFile file(String(dir.file(std::string(name) + ".dmo").c_str()), true);
    file.write(unpacked.data(), static_cast<int>(unpacked.size()));
    file.close();
  }

  double now = 0.0;
  std::string inputPort = "Keyboard";
  bool saveDemoSetting = false;
  int keyboard = 0;
  TempDir dir;
  std::vector<std::string> categories;
  std::vector<std::string> registered;
};

// The unpacked bytes of a stream: a count, then events of four 4-byte fields.
struct StoredEvent {
  int32_t type;
  int32_t number;
  float value;
  float time;
};

inline Bytes streamBytes(int32_t count, const std::vector<StoredEvent>& events) {
  Bytes bytes(4 + 16 * events.size());
  std::memcpy(bytes.data(), &count, 4);
  for (size_t i = 0; i < events.size(); ++i) std::memcpy(&bytes[4 + 16 * i], &events[i], 16);
  return bytes;
}

inline Bytes streamBytes(const std::vector<StoredEvent>& events) {
  return streamBytes(static_cast<int32_t>(events.size()), events);
}
