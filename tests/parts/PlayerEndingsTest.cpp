// How the player ends, seen from outside as a script sees it: a child
// process in a fresh base directory, its exit status and the files it
// leaves. Stop signals at start-up, in the start dialog (under Xvfb, since
// without a display the dialog does not open), while the demo loads and in
// the frame loop; the start without a display and without "fastStart"; a
// fatal error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/DefaultData.h"
#include "support/PlayerRun.h"
#include "support/TempDir.h"
#include "support/TimeLimit.h"
#include "support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;

// Every file in the base directory but the player, its settings and its log.
std::vector<std::string> filesLeft(const TempDir& base) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(base.path())) {
    std::string name = entry.path().filename().string();
    if (name != "player" && name != "demo.cfg" && name != "stderr.txt") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Blocked opening a FIFO that has no writer.
bool blockedOnAFifo(const PlayerProcess& player) {
  return readWholeFile("/proc/" + std::to_string(player.id()) + "/wchan") == "wait_for_partner";
}

// A live run that records its MIDI stream and generates a container: both
// are written when the run ends as a quit ends it.
const std::string kRecordingRun =
    "fullScreen false screenWidth 64 screenHeight 48 fastStart true createMidi true mode 0 "
    "saveDemo true demoFileName \"take\" generateContainer true containerFileName \"run\" ";
// The first frame reads "noRender"; its missing-key trace says the frame
// loop runs.
constexpr const char* kFrameLoopRuns = "IniFile variable not found:noRender";
// Each pass of the start dialog's loop reads "fastStart".
constexpr const char* kDialogWaits = "IniFile variable not found:fastStart";

TEST(PlayerEndings, AStopSignalInTheFrameLoopEndsTheRunWithTheSavingOfAQuit) {
  for (int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(number);
    TempDir base;
    PlayerProcess player(base, kRecordingRun);
    ASSERT_TRUE(player.waitForLine(kFrameLoopRuns)) << player.output();
    player.signal(number);
    EXPECT_EQ(player.exitStatus(), 128 + number) << player.output();
    // Between frames or inside one, the frame loop's stop routine ends it.
    EXPECT_NE(player.output().find("WinMain - stop signal: ending in the frame loop"), std::string::npos)
        << player.output();
    EXPECT_EQ(filesLeft(base), (std::vector<std::string>{"run.pkd", "take.dmo"})) << player.output();
    EXPECT_GT(fs::file_size(base.file("take.dmo")), 0u);
  }
}

// How often `text` occurs in `output` from `from` on.
int occurrences(const std::string& output, const std::string& text, size_t from = 0) {
  int count = 0;
  for (size_t at = output.find(text, from); at != std::string::npos; at = output.find(text, at + text.size())) ++count;
  return count;
}

// Every file read leaves this trace while no container is loaded.
constexpr const char* kFileRead = "NotFoundContainerFile";

TEST(PlayerEndings, AStopSignalWhileTheDemoLoadsEndsItAtTheNextFile) {
  for (int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(number);
    TempDir base;
    fs::create_directory_symlink(fs::path(defaultDataPath("data")), base.file("data"));
    // The demo loads some two hundred files before its first frame.
    PlayerProcess player(base, "fullScreen false screenWidth 64 screenHeight 48 fastStart true "
                               "generateContainer true containerFileName \"run\"\n" +
                                   defaultDataSettings("mode1"));
    ASSERT_TRUE(player.waitUntil("twenty files read", [&] { return occurrences(player.output(), kFileRead) >= 20; })) << player.output();
    player.signal(number);
    const size_t signalled = player.output().size();
    EXPECT_EQ(player.exitStatus(), 128 + number) << player.output();
    // Measured in files, not seconds: the file being opened as the signal
    // came may still be read, the next one is not.
    const std::string output = player.output();
    const size_t end = output.find("WinMain - stop signal: ending while the part loads");
    EXPECT_NE(end, std::string::npos) << output;
    EXPECT_LE(occurrences(output.substr(0, end), kFileRead, signalled), 1) << output;
    EXPECT_EQ(occurrences(output, kFileRead, end), 0) << output;
    EXPECT_EQ(output.find("FileCount:"), std::string::npos) << "the loading did not go on to its end";
    // The saving of a quit: the container of the files read so far.
    EXPECT_EQ(filesLeft(base), (std::vector<std::string>{"data", "run.pkd"})) << output;
    EXPECT_GT(fs::file_size(base.file("run.pkd")), 0u);
  }
}

TEST(PlayerEndings, AStopSignalDuringStartUpEndsItBeforeTheDialog) {
  TempDir base;
  // The settings file is a FIFO: start-up waits in its open until the test
  // writes, which it does only after the signal. The settings then read are
  // empty, so had the signal been lost, the run would end for want of a
  // display (status 1) instead.
  ASSERT_EQ(mkfifo(base.file("demo.cfg").c_str(), 0644), 0);
  PlayerProcess player(base, "");
  ASSERT_TRUE(player.waitUntil("its open of the FIFO", [&] { return blockedOnAFifo(player); })) << player.output();
  player.signal(SIGTERM);
  int writer = open(base.file("demo.cfg").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(player.exitStatus(), 128 + SIGTERM) << player.output();
  close(writer);
  EXPECT_EQ(player.output().find("WinMain - no display"), std::string::npos) << player.output();
  EXPECT_TRUE(filesLeft(base).empty());
}

// The next run of a base starts while the former run's image is still in
// use: here the former run waits on its settings FIFO; after a run has
// ended and been reaped, whatever still holds its memory (a ps reading its
// /proc entries) keeps the image in use just the same. The next run's copy
// of the player goes beside that image, never into it.
TEST(PlayerEndings, ARunStartsWhileTheFormerRunsImageIsStillInUse) {
  TempDir base;
  ASSERT_EQ(mkfifo(base.file("demo.cfg").c_str(), 0644), 0);
  PlayerProcess former(base, "");
  ASSERT_TRUE(former.waitUntil("its open of the FIFO", [&] { return blockedOnAFifo(former); })) << former.output();
  PlayerProcess next(base, "");
  EXPECT_TRUE(next.waitUntil("its open of the FIFO", [&] { return blockedOnAFifo(next); })) << next.output();
}

TEST(PlayerEndings, AStopSignalInTheStartDialogEndsItAsExitDoes) {
  if (!xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  VirtualDisplay screen;
  ASSERT_FALSE(screen.display().empty());
  TempDir base;
  std::string settings = kRecordingRun;
  settings.replace(settings.find("fastStart true"), 14, "");
  PlayerProcess player(base, settings, {{"DISPLAY", screen.display()}, {"SDL_VIDEODRIVER", ""}});
  ASSERT_TRUE(player.waitForLine(kDialogWaits)) << player.output();
  player.signal(SIGINT);
  EXPECT_EQ(player.exitStatus(), 128 + SIGINT) << player.output();
  // Nothing was recorded yet: nothing is written, as after "exit".
  EXPECT_TRUE(filesLeft(base).empty());
}

TEST(PlayerEndings, FailuresEndWithANonZeroStatus) {
  struct Case {
    const char* what;
    const char* settings;
    std::string line;  // says why
  };
  TempDir base;
  const Case cases[] = {
      {"no display and no \"fastStart\"", "mode 0",
       "WinMain - no display for the start dialog: set \"fastStart\" true in " + base.file("demo.cfg") +
           " to start without it"},
      {"a fatal error: the recorded stream is missing",
       "fullScreen false screenWidth 64 screenHeight 48 fastStart true mode 0 demoFileName \"missing\"",
       "wFile::read - error:[" + base.file("missing.dmo") + "]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(base.file("demo.cfg"));
    PlayerProcess player(base, c.settings);
    EXPECT_EQ(player.exitStatus(), 1) << player.output();
    EXPECT_NE(player.output().find(c.line), std::string::npos) << player.output();
  }
}

}  // namespace
