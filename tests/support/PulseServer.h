#pragma once
// A PulseAudio-protocol server of the test's own, for the tests of what a
// real sound server plays: PulseAudio where it is installed, else PipeWire
// with pipewire-pulse (PulseKind); null sinks (16-bit stereo at 44.1 kHz,
// what they play is read back from their monitors) in a private runtime
// directory, the process's clients pointed at it, and the server ended with
// the test.
// `SinkRecording` records a sink's monitor with parec. Header-only.
//
//   PulseServer server({"out"});
//   if (!server.ready()) GTEST_SKIP() << server.whyNot();
//   SinkRecording recording(server, "out");
//   ... play ...
//   std::vector<int16_t> samples = recording.stop();
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "support/TimeLimit.h"

extern char** environ;

namespace pulse {

inline pid_t spawn(const std::vector<std::string>& arguments, const std::string& output) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (output + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t child = -1;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) child = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

inline int runToEnd(const std::vector<std::string>& arguments, const std::string& output) {
  pid_t child = spawn(arguments, output);
  int status = 0;
  if (child <= 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a file holds (a server's log), empty when it cannot be read.
inline std::string fileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool onPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace pulse

// A variable of the environment set while it lives.
class EnvironmentScope {
 public:
  EnvironmentScope(const char* name, const std::string& value) : variable(name) {
    const char* before = std::getenv(name);
    had = before != nullptr;
    if (had) old = before;
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentScope() {
    if (had) {
      setenv(variable, old.c_str(), 1);
    } else {
      unsetenv(variable);
    }
  }
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

 private:
  const char* variable;
  bool had = false;
  std::string old;
};

// Which server: the machine's (PulseAudio where it is installed, else
// PipeWire with its PulseAudio server), or PipeWire's whatever is installed.
enum class PulseKind { kMachines, kPipeWire };

class PulseServer {
 public:
  explicit PulseServer(const std::vector<std::string>& sinks, PulseKind kind = PulseKind::kMachines) {
    if (!pulse::onPath("pactl") || !pulse::onPath("parec")) {
      reason = "pactl or parec is not installed (Debian: pulseaudio-utils)";
      return;
    }
    pipeWire = kind == PulseKind::kPipeWire || !pulse::onPath("pulseaudio");
    up = pipeWire ? startPipeWire(sinks) : startPulseAudio(sinks);
    if (!up) return;
    setDefaultSink(sinks.front());
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    // A null sink just loaded asks its first stream for more only about a
    // second later (seen with PulseAudio 16): a server that ran a while, as
    // a user's does, asks at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
  ~PulseServer() {
    stop();
    unsetenv("PULSE_SERVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool ready() const { return up; }
  const std::string& whyNot() const { return reason; }
  std::string address() const { return "unix:" + socket; }
  // The process that speaks the protocol.
  pid_t pid() const { return server; }
  bool isPipeWire() const { return pipeWire; }

  bool setDefaultSink(const std::string& sink) { return pactl({"set-default-sink", sink}) == 0; }
  // The server gone at once, as when it is killed.
  void kill() {
    if (server > 0) ::kill(server, SIGKILL);
    stop();
  }

 private:
  bool startPulseAudio(const std::vector<std::string>& sinks) {
    socket = dir.file("native");
    std::vector<std::string> arguments = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                          "--disallow-exit", "--use-pid-file=no", "--log-target=stderr"};
    for (const std::string& sink : sinks) {
      arguments.push_back("--load=module-null-sink sink_name=" + sink + " rate=44100 format=s16le channels=2");
    }
    arguments.push_back("--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket);
    // The server's own files go below the test's directory.
    const EnvironmentScope runtime("XDG_RUNTIME_DIR", dir.path()), home("HOME", dir.path());
    server = pulse::spawn(arguments, dir.file("server.log"));
    return waitForAnswer("server.log.err");
  }

  // PipeWire, its session manager and its PulseAudio server, on a session
  // bus of their own (the session manager wants one), then the null sinks.
  // Its graph runs at the sinks' 44.1 kHz: at its own 48 kHz it resamples
  // every stream, and a recording is then no copy of what was played. And
  // in cycles of 2048 frames at least: in the 256 or 512 its clients asked
  // for, on a machine whose processors the host took half the time of, it
  // skipped whole cycles, and its sink played 0.15-2.2 s less than the
  // clock ran in 6.5 s.
  bool startPipeWire(const std::vector<std::string>& sinks) {
    for (const char* program : {"pipewire", "pipewire-pulse", "wireplumber", "dbus-daemon"}) {
      if (!pulse::onPath(program)) {
        reason = std::string(program) + " is not installed (Debian: pipewire pipewire-pulse wireplumber dbus)";
        return false;
      }
    }
    socket = dir.file("pulse/native");
    const std::string bus = "unix:path=" + dir.file("bus");
    const EnvironmentScope runtime("XDG_RUNTIME_DIR", dir.path()), home("HOME", dir.path()),
        pipeWireRuntime("PIPEWIRE_RUNTIME_DIR", dir.path()), session("DBUS_SESSION_BUS_ADDRESS", bus),
        display("DISPLAY", ""), config("XDG_CONFIG_HOME", dir.file("config"));
    if (!writeClockSettings(dir.file("config/pipewire/pipewire.conf.d"))) {
      reason = "PipeWire's settings could not be written below " + dir.path();
      return false;
    }
    helpers.push_back(pulse::spawn({"dbus-daemon", "--session", "--nofork", "--address=" + bus}, dir.file("bus.log")));
    TimeLimit limit(20);
    waitUntil(limit, "the session bus", [&] { return access(dir.file("bus").c_str(), F_OK) == 0; });
    helpers.push_back(pulse::spawn({"pipewire"}, dir.file("pipewire.log")));
    waitUntil(limit, "PipeWire", [&] { return access(dir.file("pipewire-0").c_str(), F_OK) == 0; });
    helpers.push_back(pulse::spawn({"wireplumber"}, dir.file("wireplumber.log")));
    server = pulse::spawn({"pipewire-pulse"}, dir.file("server.log"));
    if (!waitForAnswer("server.log.err")) return false;
    for (const std::string& sink : sinks) {
      if (pactl({"load-module", "module-null-sink", "sink_name=" + sink, "rate=44100", "format=s16le", "channels=2"}) !=
          0) {
        reason = "PipeWire's server did not load a null sink";
        return false;
      }
    }
    return true;
  }

  static bool writeClockSettings(const std::string& folder) {
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed) return false;
    std::ofstream out(folder + "/clock.conf");
    out << "context.properties = {\n  default.clock.rate = 44100\n  default.clock.allowed-rates = [ 44100 ]\n"
           "  default.clock.quantum = 2048\n  default.clock.min-quantum = 2048\n}\n";
    return static_cast<bool>(out.flush());
  }

  bool waitForAnswer(const std::string& log) {
    TimeLimit limit(20);
    const bool answered =
        server > 0 && waitUntil(limit, "the sound server's start", [&] { return answers() || ended(); }) && !ended();
    if (!answered) reason = "the sound server did not start: " + pulse::fileText(dir.file(log));
    return answered;
  }
  int pactl(const std::vector<std::string>& command) {
    std::vector<std::string> arguments = {"pactl", "--server=unix:" + socket};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return pulse::runToEnd(arguments, dir.file("pactl.log"));
  }
  bool answers() { return pactl({"info"}) == 0; }
  bool ended() {
    int status = 0;
    return server <= 0 || waitpid(server, &status, WNOHANG) == server;
  }
  void stop() {
    if (server > 0) {
      ::kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
      server = -1;
    }
    for (auto helper = helpers.rbegin(); helper != helpers.rend(); ++helper) {
      if (*helper <= 0) continue;
      ::kill(*helper, SIGTERM);
      waitpid(*helper, nullptr, 0);
    }
    helpers.clear();
  }
  TempDir dir;
  std::string socket;
  pid_t server = -1;
  std::vector<pid_t> helpers;  // PipeWire's other processes, started in this order
  bool up = false;
  bool pipeWire = false;
  std::string reason;
};

// What a sink plays, recorded from its monitor from now until `stop`: 16-bit
// stereo at 44.1 kHz, interleaved.
class SinkRecording {
 public:
  SinkRecording(const PulseServer& server, const std::string& sink) {
    recorder = pulse::spawn({"parec", "--server=" + server.address(), "-d", sink + ".monitor", "--format=s16le",
                             "--rate=44100", "--channels=2", "--raw", "--latency-msec=20"},
                            dir.file("recording.raw"));
  }
  ~SinkRecording() { end(); }
  SinkRecording(const SinkRecording&) = delete;
  SinkRecording& operator=(const SinkRecording&) = delete;

  bool started() const { return recorder > 0; }
  // What the sink played up to the call, once its monitor has handed it
  // over: the recording lags the sink (PipeWire's monitor by a cycle of its
  // graph and parec's fragment, some 20-60 ms; a cut there took the ramp of
  // a close that the sink had played), so parec records on until the file
  // holds a quarter of a second more of the sink's time, counted in bytes.
  std::vector<int16_t> stop() {
    catchUp();
    end();
    std::ifstream in(dir.file("recording.raw"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    }
    return samples;
  }

 private:
  static constexpr uintmax_t kTailBytes = 44100 / 4 * 2 * 2;

  uintmax_t recorded() const {
    std::error_code missing;
    const uintmax_t bytes = std::filesystem::file_size(dir.file("recording.raw"), missing);
    return missing ? 0 : bytes;
  }
  // Until the recording has grown by the tail, or parec ended (its server gone).
  void catchUp() {
    if (recorder <= 0) return;
    const uintmax_t until = recorded() + kTailBytes;
    TimeLimit limit(10);
    EXPECT_TRUE(waitUntil(limit, "the sink's monitor to hand parec what the sink played", [&] {
      if (waitpid(recorder, nullptr, WNOHANG) == recorder) recorder = -1;
      return recorder <= 0 || recorded() >= until;
    }));
  }
  void end() {
    if (recorder <= 0) return;
    ::kill(recorder, SIGINT);
    waitpid(recorder, nullptr, 0);
    recorder = -1;
  }

  TempDir dir;
  pid_t recorder = -1;
};
