#include <gtest/gtest.h>

#include <sys/stat.h>

#include "MidiTestFixture.h"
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

}  // namespace
