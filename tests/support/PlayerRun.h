#pragma once
// The player run as a user runs it, for the start-up tests: the executable
// copied into a base directory of the test's own with a settings file,
// started headless (the environment's SDL drivers), ended after a number
// of presented frames. Header-only.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/DefaultData.h"
#include "support/TempDir.h"

// The player the build made, beside the default data.
inline std::string playerPath() { return defaultDataPath("player"); }

struct PlayerRun {
  int exitCode = -1;  // -1: killed after the time limit
  std::string output;
  bool says(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// Writes `settings` as the base's demo.cfg and runs the player copied into
// it until it ends by itself, at most `seconds`; ZD_FRAME_LIMIT ends it
// after `frameLimit` presented frames. `environment` adds variables to the
// run's (for instance SDL's disk audio driver, which gives it a sound
// driver; ZD_DEBUG_OUTPUT "0" keeps the debug channel off the output, as
// a user sees it). With `stopWhen`, the run is sent SIGTERM (a user's stop) as soon
// as it answers true, checked every 10 ms.
inline PlayerRun runPlayer(const TempDir& base, const std::string& settings, int frameLimit,
                           const std::vector<std::pair<std::string, std::string>>& environment = {},
                           const std::function<bool()>& stopWhen = nullptr, int seconds = 60) {
  namespace fs = std::filesystem;
  fs::copy_file(playerPath(), base.file("player"), fs::copy_options::overwrite_existing);
  std::ofstream(base.file("demo.cfg")) << settings;
  const std::string log = base.file("stderr.txt");
  pid_t child = fork();
  if (child == 0) {
    if (!freopen(log.c_str(), "w", stderr)) _exit(126);
    setenv("ZD_FRAME_LIMIT", std::to_string(frameLimit).c_str(), 1);
    setenv("ZD_DEBUG_OUTPUT", "1", 1);  // the tests read the debug channel too
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    const std::string exe = base.file("player");
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  PlayerRun run;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool stopped = false;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (stopWhen && !stopped && stopWhen()) {
      kill(child, SIGTERM);
      stopped = true;
    }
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
