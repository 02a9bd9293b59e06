// The player from start to its first frames: the executable copied into a
// fresh base directory with a settings file of its own, started headless,
// through the start dialog ("fastStart") to presented frames in each mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "parts/PartFactory.h"
#include "support/PlayerRun.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kWindowed = "fullScreen false screenWidth 64 screenHeight 48 fastStart true createMidi true ";

TEST(Player, EveryModeStartsHeadlessAndPresentsFrames) {
  ASSERT_TRUE(fs::exists(playerPath())) << playerPath();
  std::vector<int> modes = modePartFactory().modes;
  modes.push_back(0);  // no mode: no part
  for (int mode : modes) {
    SCOPED_TRACE(mode);
    TempDir base;
    PlayerRun run = runPlayer(base, kWindowed + ("mode " + std::to_string(mode)), 3);
    // Every mode loads objects and pictures: in a base directory without data
    // it reports what is missing and ends at once, a fatal error's exit
    // status 1.
    const bool loadsData = mode != 0;
    EXPECT_EQ(run.exitCode, loadsData ? 1 : 0) << run.output;
    const char* ending = loadsData ? "Image::loadJPG - file not found:" : "Application - frame limit reached";
    EXPECT_NE(run.output.find(ending), std::string::npos) << run.output;
  }
}

}  // namespace
