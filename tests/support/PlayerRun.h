#pragma once
// The player run as a user runs it, for the start-up and ending tests: the
// executable copied into a base directory of the test's own with a settings
// file (or a script that runs it), started as a child process headless (the
// environment's SDL drivers) or on a display of the test's own, watched
// through its stderr and its exit status. Every wait on it is bounded by one hang guard for the whole
// run (support/TimeLimit.h); a run killed at that limit fails the test with
// a message naming the limit, so it is never taken for an exit status, and
// a run that met a GL error fails it too. Header-only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/DefaultData.h"
#include "support/TempDir.h"
#include "support/TimeLimit.h"

// The player the build made, beside the default data.
inline std::string playerPath() { return defaultDataPath("player"); }

// The player copied to `target` under a name of its own, then renamed into
// place. A run's executable counts as executed for as long as anything
// holds the run's memory, which can outlast the run's end and reaping (a
// ps or top reading /proc/<pid>/cmdline just then): writing over it in
// place could then fail with "Text file busy". A rename only moves the name.
inline void placePlayer(const std::string& target) {
  namespace fs = std::filesystem;
  const std::string fresh = target + ".copy";
  fs::copy_file(playerPath(), fresh, fs::copy_options::overwrite_existing);
  fs::rename(fresh, target);
}

// GL errors the run's device met (the test builds watch for them, and
// the run's debug channel says so) fail the test, once, with their count.
inline void failOnGlErrors(const std::string& output) {
  constexpr const char* kGlError = "d3d8: GL error in ";
  const size_t first = output.find(kGlError);
  if (first == std::string::npos) return;
  int count = 0;
  for (size_t at = first; at != std::string::npos; at = output.find(kGlError, at + 1)) ++count;
  ADD_FAILURE() << "the player met " << count << " GL errors, the first: "
                << output.substr(first, output.find('\n', first) - first);
}

inline std::string readWholeFile(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// Variables set for the child on top of the test's environment; an empty
// value removes the variable.
using PlayerEnvironment = std::vector<std::pair<std::string, std::string>>;

// The longest start-up of a player run on a quiet machine: the demo loading
// every scene's files under the sanitizers, about half a minute of CPU time.
// A run's hang guard is ten times that; a run that plays on for a while
// (the music, say) adds that time to it, ten times over too.
constexpr double kPlayerStartUpSeconds = 30;
constexpr double kPlayerQuietLimitSeconds = 10 * kPlayerStartUpSeconds;

// A command that starts the player another way (a script that runs it):
// the program and its arguments, run in `directory` (the test's own
// working directory when empty).
struct PlayerCommand {
  std::vector<std::string> arguments;
  std::string directory;
};

class PlayerProcess {
 public:
  // Writes `settings` as the base's demo.cfg (unless the test made that a
  // FIFO) and starts the player copied into the base. ZD_FRAME_LIMIT is
  // not inherited: `environment` sets it where a run should end by itself.
  PlayerProcess(const TempDir& base, const std::string& settings, const PlayerEnvironment& environment = {},
                double quietLimitSeconds = kPlayerQuietLimitSeconds)
      : log(base.file("stderr.txt")), limit(quietLimitSeconds) {
    namespace fs = std::filesystem;
    placePlayer(base.file("player"));
    if (!fs::is_fifo(base.file("demo.cfg"))) std::ofstream(base.file("demo.cfg")) << settings;
    start({{base.file("player")}, ""}, environment);
  }
  // Runs `command` instead, its stderr written into `logs`.
  PlayerProcess(const TempDir& logs, const PlayerCommand& command, const PlayerEnvironment& environment = {},
                double quietLimitSeconds = kPlayerQuietLimitSeconds)
      : log(logs.file("stderr.txt")), limit(quietLimitSeconds) {
    start(command, environment);
  }
  ~PlayerProcess() {
    if (child > 0 && !ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    failOnGlErrors(output());
  }
  PlayerProcess(const PlayerProcess&) = delete;
  PlayerProcess& operator=(const PlayerProcess&) = delete;

  // Waits until `ready` holds; fails when the player ends first or the
  // limit is reached.
  ::testing::AssertionResult waitUntil(const std::string& what, const std::function<bool()>& ready) {
    bool gone = false;
    ::testing::AssertionResult waited = ::waitUntil(limit, what, [&] {
      if (ready()) return true;
      gone = hasEnded();
      return gone;
    });
    if (!waited) return waited;
    if (gone && !ready()) return ::testing::AssertionFailure() << "the player ended before " << what;
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult waitForLine(const std::string& text) {
    return waitUntil("the line \"" + text + "\"", [&] { return says(text); });
  }
  void signal(int number) const { kill(child, number); }
  pid_t id() const { return child; }

  // Waits for the end (killing the player at the limit, a test failure).
  // The exit status; -1 after a kill at the limit or an end by a signal.
  int exitStatus() {
    if (!::waitUntil(limit, "the player's end", [&] { return hasEnded(); })) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ended = true;
      ADD_FAILURE() << limit.reachedWaitingFor("the player's end") << "; it was killed";
      return -1;
    }
    if (WIFSIGNALED(status)) {
      ADD_FAILURE() << "the player was ended by signal " << WTERMSIG(status);
      return -1;
    }
    return WEXITSTATUS(status);
  }
  std::string output() const { return readWholeFile(log); }
  bool says(const std::string& text) const { return output().find(text) != std::string::npos; }
  bool hasEnded() {
    if (!ended && waitpid(child, &status, WNOHANG) == child) ended = true;
    return ended;
  }

 private:
  void start(const PlayerCommand& command, const PlayerEnvironment& environment) {
    child = fork();
    if (child != 0) return;
    if (!freopen(log.c_str(), "w", stderr)) _exit(126);
    if (!command.directory.empty() && chdir(command.directory.c_str()) != 0) _exit(126);
    unsetenv("ZD_FRAME_LIMIT");
    setenv("ZD_DEBUG_OUTPUT", "1", 1);  // the tests read the debug channel too
    for (const auto& [name, value] : environment) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    std::vector<char*> arguments;
    for (const std::string& argument : command.arguments) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    execv(arguments[0], arguments.data());
    _exit(127);
  }

  std::string log;
  TimeLimit limit;
  pid_t child = -1;
  int status = 0;
  bool ended = false;
};

struct PlayerRun {
  int exitCode = -1;  // -1: killed at the time limit or ended by a signal (the test failed already)
  std::string output;
  bool says(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// Runs the player until it ends by itself; ZD_FRAME_LIMIT ends it after
// `frameLimit` presented frames (0: no limit). `environment` adds variables
// to the run's (for instance SDL's disk audio driver, which gives it a
// sound driver). With `stopWhen`, the run is sent SIGTERM (a user's stop)
// as soon as it answers true.
inline PlayerRun runPlayer(const TempDir& base, const std::string& settings, int frameLimit,
                           PlayerEnvironment environment = {}, const std::function<bool()>& stopWhen = nullptr,
                           double quietLimitSeconds = kPlayerQuietLimitSeconds) {
  environment.emplace_back("ZD_FRAME_LIMIT", std::to_string(frameLimit));
  PlayerProcess player(base, settings, environment, quietLimitSeconds);
  if (stopWhen) {
    ::testing::AssertionResult waited = player.waitUntil("the moment to stop it", stopWhen);
    if (waited) {
      player.signal(SIGTERM);
    } else if (!player.hasEnded()) {
      ADD_FAILURE() << waited.message();
    }
  }
  PlayerRun run;
  run.exitCode = player.exitStatus();
  run.output = player.output();
  return run;
}
