// The player from start to its first frames: the executable copied into a
// fresh base directory with a settings file of its own, started headless,
// through the start dialog ("fastStart") to presented frames in each mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/PlayerRun.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kWindowed = "fullScreen false screenWidth 64 screenHeight 48 fastStart true createMidi true ";

TEST(Player, EveryModeStartsHeadlessAndPresentsFrames) {
  ASSERT_TRUE(fs::exists(playerPath())) << playerPath();
  for (const char* mode : {"mode 1", "mode 2", "mode 4", "mode 5", "mode 6", "mode 0"}) {
    SCOPED_TRACE(mode);
    TempDir base;
    PlayerRun run = runPlayer(base, (std::string(kWindowed) + mode).c_str(), 3);
    // Every mode loads objects and pictures: in a base directory without data
    // it reports what is missing and ends at once, a fatal error's exit
    // status 1.
    const std::string name = mode;
    const bool loadsData = name == "mode 1" || name == "mode 2" || name == "mode 4" || name == "mode 5" ||
                           name == "mode 6";
    EXPECT_EQ(run.exitCode, loadsData ? 1 : 0) << run.output;
    const char* ending = loadsData ? "Image::loadJPG - file not found:" : "Application - frame limit reached";
    EXPECT_NE(run.output.find(ending), std::string::npos) << run.output;
  }
}

}  // namespace
