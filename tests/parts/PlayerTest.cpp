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
  // The demo (mode 1) loads its scenes' files at start-up: it starts on the
  // default data (DefaultDataPlayerTest.cpp, tests/parts/demo/DemoPartTest.cpp).
  for (const char* mode : {"mode 2", "mode 4", "mode 5", "mode 6", "mode 0"}) {
    SCOPED_TRACE(mode);
    TempDir base;
    PlayerRun run = runPlayer(base, (std::string(kWindowed) + mode).c_str(), 3);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Application - frame limit reached"), std::string::npos) << run.output;
  }
}

}  // namespace
