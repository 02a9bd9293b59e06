// The MIDI input on the program's own services: the settings choose the port
// and where the recording goes, and recording and replay follow the clock.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <new>

#include "MidiTestFixture.h"
#include "app/Clock.h"
#include "app/SoundSystem.h"
#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"

namespace {

using MidiSettings = MidiFixture;

// With the program's own services the port, the saving switch and the
// stream's directory come from the settings file.
TEST_F(MidiSettings, TheProgramsSettingsChooseThePortAndWhereTheRecordingGoes) {
  String savedBase = baseDirectory;
  baseDirectory = String(dir.path().c_str());
  ASSERT_EQ(0, mkdir(dir.file("rec").c_str(), 0700));
  const std::string settings = "midiInputPort \"Keyboard\"\nsaveDemo true\ndemoPath \"rec/\"\n";
  iniFile.parseText(settings.data(), static_cast<int32_t>(settings.size()));
  resetMidiServices();
  {
    std::unique_ptr<Midi> midi = liveMidi("take");
    ASSERT_NE(nullptr, midi->getPort(0));
    play({0xB0, 7, 127});
    midi->getPort(0)->update(true, true);
  }
  std::unique_ptr<Midi> replay = replayMidi("take");
  EXPECT_EQ(dir.file("rec/take.dmo"), replay->getDemoPath().getChars());
  ASSERT_EQ(1, replay->getDemo().getCount());
  EXPECT_EQ(7, replay->getDemo().getEvent(0).number);
  baseDirectory = savedBase;
}

int64_t scriptedTicks = 0;

bool scriptedCounter(int64_t& counter, int64_t& frequency) {
  counter = scriptedTicks;
  frequency = 1000;
  return true;
}

// Recording and replay both follow the program's Clock.
TEST_F(MidiSettings, RecordingAndReplayFollowTheClock) {
  soundSystem.init();
  soundSystem.initSetSoundDriver(0);  // no sound: the clock starts at 0
  Clock::setCounterSource(scriptedCounter);
  scriptedTicks = 7000;
  Clock::reset();
  resetMidiServices();
  midiServices().buildFilePath = [this](const String& name, const char* extension, const char*) {
    return String(dir.path().c_str()) + name + "." + extension;
  };
  midiServices().getString = [](SettingKey) { return String("Keyboard"); };
  midiServices().getBool = [](SettingKey) { return true; };
  EXPECT_EQ(0.0, Clock::peekTime());
  {
    std::unique_ptr<Midi> midi = liveMidi("clocked");
    scriptedTicks += 2500;
    play({0xB0, 7, 127});
    midi->getPort(0)->update(true, true);
    ASSERT_EQ(1, midi->getDemo().getCount());
    EXPECT_FLOAT_EQ(2.5f, midi->getDemo().getEvent(0).time);
  }
  Clock::reset();
  std::unique_ptr<Midi> replay = replayMidi("clocked");
  Clock::peekTime();
  scriptedTicks += 2400;
  replay->getPort(0)->update(false, false);
  EXPECT_EQ(0.0f, replay->getController(0, 7));
  scriptedTicks += 100;
  replay->getPort(0)->update(false, false);
  EXPECT_EQ(1.0f, replay->getController(0, 7));
  Clock::setCounterSource(nullptr);
  soundSystem.~SoundSystem();
  new (&soundSystem) SoundSystem();
}

}  // namespace
