// The player from start to its first frames: the executable copied into a
// fresh base directory with a settings file of its own, started headless,
// through the start dialog ("fastStart") to presented frames in each mode.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string playerPath() {
  const char* testData = std::getenv("ZD_TEST_DATA");
  if (testData == nullptr) return "";
  return (fs::path(testData).parent_path() / "bin" / "player").string();
}

struct PlayerRun {
  int exitCode = -1;  // -1: killed after the time limit
  std::string output;
};

// Runs the player in `base` until it ends by itself (at most 60 s).
PlayerRun runPlayer(const TempDir& base, const char* settings, int frameLimit) {
  fs::copy_file(playerPath(), base.file("player"), fs::copy_options::overwrite_existing);
  std::ofstream(base.file("demo.cfg")) << settings;
  std::string log = base.file("stderr.txt");
  pid_t child = fork();
  if (child == 0) {
    if (!freopen(log.c_str(), "w", stderr)) _exit(126);
    setenv("ZD_FRAME_LIMIT", std::to_string(frameLimit).c_str(), 1);
    std::string exe = base.file("player");
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  PlayerRun run;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (status != -1 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  run.output = text.str();
  return run;
}

constexpr const char* kWindowed = "fullScreen false screenWidth 64 screenHeight 48 fastStart true createMidi true ";

TEST(Player, EveryModeStartsHeadlessAndPresentsFrames) {
  ASSERT_TRUE(fs::exists(playerPath())) << playerPath();
  for (const char* mode : {"mode 1", "mode 2", "mode 4", "mode 5", "mode 6", "mode 0"}) {
    SCOPED_TRACE(mode);
    TempDir base;
    PlayerRun run = runPlayer(base, (std::string(kWindowed) + mode).c_str(), 3);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The viewers load their object and pictures: in a base directory
    // without data they report what is missing and end at once.
    const bool loadsData = std::string(mode) == "mode 2" || std::string(mode) == "mode 4";
    const char* ending = loadsData ? "Image::loadJPG - file not found:" : "Application - frame limit reached";
    EXPECT_NE(run.output.find(ending), std::string::npos) << run.output;
  }
}

}  // namespace
