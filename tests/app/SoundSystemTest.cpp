// SoundSystem: the music path end to end on SDL's "disk" audio driver, the
// driver list, and the fatal reports of a wrong library, a driver that does
// not start, and music that is missing or no music at all.
#include "app/SoundSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"
#include "foundation/wContainer.h"
#include "platform/fsound/FSound.h"
#include "platform/fsound/FSoundTestSeam.h"
#include "platform/fsound/Mp3Fixture.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/Quit.h"
#include "platform/sys/Timing.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"
#include "support/TimeLimit.h"

namespace {

// Runs each test against a temporary base directory and collects what is reported: debug holds the
// debug lines of the whole test, boxes the text of each message box. The settings touched here are
// globals of the program, so SetUp gives them known values and TearDown puts back the process-wide
// state a test may have changed.
class SoundSystemTest : public ::testing::Test {
 protected:
  // Music files live in music\ under the base directory.
  void SetUp() override {
    baseDirectory = String(dir.path().c_str());
    readFromContainer = false;
    recordUsedFiles = false;
    // The setting has a backslash, while music() builds the same place with a slash for the real
    // file system. The tests therefore also depend on the file layer translating the separator.
    iniFile.setString("musicPath", "music\\");
    std::filesystem::create_directories(music(""));
    sysSetMessageBoxHook([this](const MessageBoxRecord& box) { boxes.push_back(box.text); });
  }

  void TearDown() override {
    // The hook holds a pointer to this fixture, so it has to go before the fixture is destroyed.
    sysSetMessageBoxHook(nullptr);
    fileContainer.reset();
    sysClearFaults();
    sysTakeQuitRequest();
    fsoundOverrideVersion(0.0f);
    // Environment variables outlive the test, so the driver a test picked would otherwise be used
    // by the next one.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // Reported fatally: the debug line, the box, the quit request.
  void expectFatal(const std::string& text) {
    EXPECT_TRUE(debug.contains(text)) << text;
    // The assertion keeps boxes[0] from being read when no box came up. It ends only this helper,
    // and the calling test carries on.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], text);
    EXPECT_TRUE(sysIsQuitRequested());
  }

  std::string music(const std::string& name) const { return dir.file("music/" + name); }

  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(music(name), std::ios::binary) << bytes;
  }

  TempDir dir;
  DebugCapture debug;
  std::vector<std::string> boxes;
};

TEST_F(SoundSystemTest, PlaysTheMusicFileOnTheDiskDriver) {
  // SDL reads these variables when its audio starts, so they have to be set before sound.init().
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", dir.file("device.raw").c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  ASSERT_TRUE(mp3fixture::makeToneMp3(music("track.mp3"), 44100, 2, 0.5, "-b 192"));
  mp3fixture::Pcm reference = mp3fixture::decodeReference(music("track.mp3"));
  ASSERT_GT(reference.frames(), 0);
  // The decoded length in milliseconds, less one, so that a position just short of the end counts
  // as the end. For example, 22050 frames at 44100 Hz last 500 ms and give 499.
  uint32_t endMs = static_cast<uint32_t>(reference.frames() * 1000 / reference.rate) - 1;

  {
    // The inner block destroys the sound system, and with it the output stream, before the
    // recorded file is read below.
    SoundSystem sound;
    sound.init();
    ASSERT_EQ(sound.getNumDrivers(), 3) << "NoSound, the default output, the disk driver's device";
    sound.initSetSoundDriver(1);
    ASSERT_FALSE(sound.isNoSound());
    sound.setMP3Source("track", false);
    sound.setPaused(true);  // nothing plays yet: changes nothing
    EXPECT_EQ(sound.getTime(), 0u);
    sound.play();
    ASSERT_TRUE(mp3fixture::playedThrough([&] { return sound.getTime(); }, endMs, dir.file("device.raw")));
    sound.setPaused(true);
    uint32_t frozen = sound.getTime();
    EXPECT_GE(frozen, endMs) << "the position stays at the end once heard, paused or not";
    // A position that ignored the pause and still followed real time would have moved by about 20
    // ms.
    Sleep(20);
    EXPECT_EQ(sound.getTime(), frozen);
  }
  EXPECT_TRUE(boxes.empty());

  std::vector<int16_t> output = mp3fixture::readDiskOutput(dir.file("device.raw"));
  EXPECT_GE(mp3fixture::findExactMusic(output, reference.samples, 1024 * 2), 0)
      << "what the device played is not the file's music";
}

TEST_F(SoundSystemTest, MusicComesFromTheContainerWhenNotOnDisk) {
  ASSERT_TRUE(mp3fixture::makeToneMp3(music("track.mp3"), 44100, 2, 1.0, "-b 64"));
  String path;
  // The container gets the file under the path the program itself builds for this name, so that
  // the later lookup of "track" can match it.
  ASSERT_TRUE(buildFilePath(path, "track", "mp3", "music"));
  fileContainer.addFile(path);
  fileContainer.loadFiles();
  // Removed only after loadFiles has taken it in. From here on the music can come from nowhere but
  // the container.
  std::filesystem::remove(music("track.mp3"));
  readFromContainer = true;

  SoundSystem sound;
  sound.init();
  sound.initSetSoundDriver(1);
  sound.setMP3Source("track", false);
  sound.play();
  // Playback runs in real time, so the test waits for the position to advance; the limit keeps a
  // stream that never starts from hanging it.
  TimeLimit limit(30);
  EXPECT_TRUE(waitUntil(limit, "the music 100 ms on", [&] { return sound.getTime() >= 100; }));
  EXPECT_TRUE(boxes.empty());
  fileContainer.reset();
}

TEST_F(SoundSystemTest, DriverListStartsWithNoSound) {
  struct Case {
    const char* audioDriver;
    int drivers;
  } cases[] = {{"dummy", 3}, {"no-such-driver", 1}};
  // An unusable SDL driver still leaves the NoSound entry, so the list is never empty in these
  // cases, and entry 1 may be read only when a device exists.
  for (const Case& c : cases) {
    setenv("SDL_AUDIODRIVER", c.audioDriver, 1);
    SoundSystem sound;
    sound.init();
    EXPECT_EQ(sound.getNumDrivers(), c.drivers) << c.audioDriver;
    EXPECT_EQ(sound.getDriverName(0), "NoSound");
    // With a device, the system's default output comes first.
    if (c.drivers > 1) EXPECT_EQ(sound.getDriverName(1), kDefaultOutputName) << c.audioDriver;
    EXPECT_TRUE(sound.isNoSound()) << "no driver runs before one is chosen";
  }
}

TEST_F(SoundSystemTest, NoSoundReadsNoMusicAndKeepsTimeAtZero) {
  SoundSystem sound;
  sound.init();
  sound.initSetSoundDriver(0);
  EXPECT_TRUE(sound.isNoSound());
  sound.setMP3Source("missing", false);  // not even looked for
  sound.play();
  sound.setPaused(false);
  EXPECT_EQ(sound.getTime(), 0u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SoundSystemTest, WrongLibraryVersionIsFatal) {
  // The required version is an inclusive lower bound: 3.61 passes without a box, 3.60 does not.
  // The first sound system is gone before the second is made.
  fsoundOverrideVersion(3.61f);
  {
    SoundSystem sound;
    sound.init();
    EXPECT_TRUE(boxes.empty()) << "3.61 itself is good enough";
  }
  fsoundOverrideVersion(3.60f);
  SoundSystem sound;
  sound.init();
  const std::string text = "SoundSystem::init - Using the wrong FMOD DLL version!  You should be using FMOD 3.61\n";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], text);
  // The message ends in a newline, which the box keeps. The debug text is searched without it, so
  // the last character is cut off.
  EXPECT_TRUE(debug.contains(text.substr(0, text.size() - 1)));
  EXPECT_TRUE(sysIsQuitRequested());
}

TEST_F(SoundSystemTest, DriverThatDoesNotStartLeavesTheRunSilent) {
  SoundSystem sound;
  sound.init();
  // Injected after init so that the failure meets the driver start in initSetSoundDriver. The
  // object then falls back to the silent state, as if NoSound had been chosen.
  sysInjectFault("FSOUND_Init");
  sound.initSetSoundDriver(1);
  expectFatal("SoundSystem::initSetSoundDriver - Error initializing output device.");
  EXPECT_TRUE(sound.isNoSound());
  sound.setMP3Source("missing", false);
  EXPECT_EQ(boxes.size(), 1u) << "no music looked for once the driver failed";
}

TEST_F(SoundSystemTest, MusicThatCannotPlayIsFatal) {
  // One file has content that is no music and the other has no content at all. They fail with
  // different reports, so both are needed besides the missing file.
  writeFile("text.mp3", "these bytes are a letter, not a song");
  writeFile("empty.mp3", "");
  struct Case {
    const char* name;
    std::string report;
  } cases[] = {
      // The missing file's error names the path looked for.
      {"missing", "SoundSystem::setMP3Source - file not found:missing [" + dir.path() + "music\\missing.mp3]"},
      {"text", "SoundSystem::setMP3Source - Unknown file format:text"},
      {"empty", "SoundSystem::setMP3Source - An invalid parameter was passed to this function:empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Boxes, debug lines and the quit request are left over from the previous row. expectFatal
    // wants exactly one box, and an old quit request would hide that this row made none.
    boxes.clear();
    debug.clear();
    sysTakeQuitRequest();
    SoundSystem sound;
    sound.init();
    sound.initSetSoundDriver(1);
    sound.setMP3Source(c.name, false);
    expectFatal(c.report);
    sound.play();
    // Gives a clock that had wrongly started the time to show itself before the position is read.
    Sleep(30);
    EXPECT_EQ(sound.getTime(), 0u);
  }
}

TEST_F(SoundSystemTest, ErrorTexts) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "No errors"},
      {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
      {3, "Error initializing output device."},
      {12, "Not enough memory "},
      {18, "Required Mediaplayer codec is not installed"},
      {19, "Unknown error"},
      {-1, "Unknown error"},
  };
  // Code 18 is the highest one here with a text of its own; 19 and -1 lie outside the range on
  // either side and must give the fallback text rather than read past a table.
  for (const Case& c : cases) EXPECT_STREQ(getFmodErrorText(c.code), c.text) << c.code;
}

}  // namespace
