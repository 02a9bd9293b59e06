// A mode's start, from making the application to its first presented frame
// (every mode of the parts' factory, parts/PartFactory.h, on the default
// data at 640 x 480, run in-process as the player runs them), against the
// start of an empty part (mode 0) in the same run: what the window, the
// device and the part's frame cost without any data.
//
// Each mode starts three times; the fastest start is reported, with its
// phases (platform/sys/LoadPhases.h): files read, pictures decoded, VRML
// parsed and converted, VYN read, displays built, textures created,
// programs linked, drawing (the driver compiles its own variants of a
// program at its first draws), loading frames, the switch preparation, the
// loaders' pauses, and the rest. Every phase is given in wall time and in the main
// thread's processor time; the table at the end prints them side by side
// with the machine's load.
//
// A row of whole runs (BM_PlayerRun): the player itself, exec to exit, for
// one frame (ZD_FRAME_LIMIT=1) in modes 1 and 6, with its music and with
// "musicOn false" as the baseline, in pairs taken in turn either way (after
// one run that counts for neither) in a folder of its own; SDL's dummy audio unless SDL_AUDIODRIVER names another output (on a
// PulseAudio-protocol server, "pulseaudio": the libpulse path). It gives
// the median of each and what the music adds.
//
// The driver's on-disk shader cache stays as the environment has it: run
// once with MESA_SHADER_CACHE_DISABLE=true for a newcomer's first start
// (every program and driver variant compiled), once without for a warm
// cache. The table names which one ran.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FrameProfile.h"
#include "HeadlessBenchMain.h"
#include "parts/PartFactory.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/sys/LoadPhases.h"
#include "rendering/Renderer.h"
#include "support/ModeApplication.h"

namespace {

constexpr int kStarts = 3;
constexpr int kPhases = static_cast<int>(LoadPhase::count);

struct Start {
  double seconds = 0.0;
  double processorSeconds = 0.0;
  uint64_t programsBuilt = 0;
  LoadPhaseTotals phases;
};
std::map<int, Start> fastest;

double loadAverage() {
  std::ifstream file("/proc/loadavg");
  double oneMinute = 0.0;
  file >> oneMinute;
  return oneMinute;
}

// One start: the application made, then one frame.
Start startOnce(int mode) {
  LoadPhases::setCounting(true);
  d3d8ResetStatistics();
  Start start;
  const double processorBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const auto before = std::chrono::steady_clock::now();
  {
    ModeApplication app(mode, 640, 480, false, "musicOn false\n");
    app.frame(1.0 / 30.0);
    start.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    start.processorSeconds = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - processorBefore;
    start.phases = LoadPhases::totals();
    start.programsBuilt = d3d8GetStatistics().programsBuilt;
    LoadPhases::setCounting(false);
  }
  return start;
}

void BM_ModeStart(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  if (!ModeApplication::videoReady()) {
    state.SkipWithError("no video");
    return;
  }
  Start best;
  for (auto _ : state) {
    for (int i = 0; i < kStarts; ++i) {
      const Start start = startOnce(mode);
      if (i == 0 || start.seconds < best.seconds) best = start;
    }
    state.SetIterationTime(best.seconds);
  }
  fastest[mode] = best;
  state.counters["seconds"] = best.seconds;
  state.counters["processorSeconds"] = best.processorSeconds;
  state.counters["programsBuilt"] = static_cast<double>(best.programsBuilt);
  state.counters["loadAverage"] = loadAverage();
}
// The empty part, then the factory's modes by number.
void emptyThenEveryMode(benchmark::internal::Benchmark* bench) {
  std::vector<int> modes = modePartFactory().modes;
  std::sort(modes.begin(), modes.end());
  bench->Arg(0);
  for (int mode : modes) bench->Arg(mode);
}
BENCHMARK(BM_ModeStart)
    ->ArgName("mode")
    ->Apply(emptyThenEveryMode)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// --- Whole runs of the player, with and without its music. ---
#ifdef ZD_PLAYER_PATH

constexpr int kRunPairs = 4;

// A folder holding a copy of the player (it reads its settings beside
// itself) and the default data set by a link.
class RunFolder {
 public:
  RunFolder() {
    namespace fs = std::filesystem;
    char name[] = "/tmp/zd-player-run-XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    path = name;
    std::error_code error;
    fs::copy_file(ZD_PLAYER_PATH, path / "player", error);
    if (!error) fs::create_directory_symlink(fs::path(ZD_DEFAULT_DATA_ROOT) / "data", path / "data", error);
    ready = !error;
  }
  ~RunFolder() {
    std::error_code error;
    if (!path.empty()) std::filesystem::remove_all(path, error);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // The mode's settings, with its music or without.
  bool writeSettings(int mode, bool music) const {
    std::ifstream in(std::string(ZD_DEFAULT_DATA_ROOT) + "cfg/mode" + std::to_string(mode) + ".cfg");
    if (!in) return false;
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("musicOn ", 0) == 0) line = music ? "musicOn true" : "musicOn false";
      out << line << "\n";
    }
    std::ofstream(path / "demo.cfg") << out.str();
    return true;
  }

  // Exec to exit, in seconds; negative when the run failed.
  double runOnce() const {
    const std::string player = (path / "player").string();
    setenv("ZD_FRAME_LIMIT", "1", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", audioDriver().c_str(), 1);
    char* argv[] = {const_cast<char*>(player.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto before = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, player.c_str(), &actions, nullptr, argv, environ);
    int status = 0;
    if (spawned == 0) waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("ZD_FRAME_LIMIT");
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return seconds;
  }

  static std::string audioDriver() {
    static const std::string driver = [] {
      const char* named = std::getenv("SDL_AUDIODRIVER");
      return std::string(named != nullptr && *named != '\0' ? named : "dummy");
    }();
    return driver;
  }

  bool ready = false;

 private:
  std::filesystem::path path;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t half = values.size() / 2;
  return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

void BM_PlayerRun(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  RunFolder folder;
  if (!folder.ready) {
    state.SkipWithError("no folder for the player");
    return;
  }
  std::vector<double> withMusic;
  std::vector<double> without;
  for (auto _ : state) {
    // One run first that counts for neither (the file cache and the
    // driver's shader cache are filled), then pairs in turn one way and the
    // other, so that neither side always follows the other.
    if (!folder.writeSettings(mode, true) || folder.runOnce() < 0.0) {
      state.SkipWithError("the player's run failed");
      return;
    }
    for (int i = 0; i < kRunPairs; ++i) {
      for (bool second : {false, true}) {
        const bool music = (i % 2 == 0) != second;
        const double seconds = folder.writeSettings(mode, music) ? folder.runOnce() : -1.0;
        if (seconds < 0.0) {
          state.SkipWithError("the player's run failed");
          return;
        }
        (music ? withMusic : without).push_back(seconds);
      }
    }
    state.SetIterationTime(median(withMusic));
  }
  state.counters["musicOnSeconds"] = median(withMusic);
  state.counters["musicOffSeconds"] = median(without);
  state.counters["musicAdds"] = median(withMusic) - median(without);
  state.counters["loadAverage"] = loadAverage();
  std::printf("player run, mode %d, %s audio, exec to exit (s): music on", mode, RunFolder::audioDriver().c_str());
  for (double s : withMusic) std::printf(" %.3f", s);
  std::printf(" / off");
  for (double s : without) std::printf(" %.3f", s);
  std::printf(" (load %.1f)\n", loadAverage());
}
BENCHMARK(BM_PlayerRun)->ArgName("mode")->Arg(1)->Arg(6)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#endif

void printPhases() {
  if (fastest.count(0) == 0) return;
  const char* cache = std::getenv("MESA_SHADER_CACHE_DISABLE");
  std::printf("\nfastest of %d starts, seconds wall / main thread's processor (shader cache %s, load %.1f)\n", kStarts,
              cache != nullptr && std::string(cache) == "true" ? "off" : "as the driver keeps it", loadAverage());
  std::printf("%-20s", "phase");
  for (const auto& entry : fastest) std::printf("  %13s%d", "mode ", entry.first);
  std::printf("\n");
  auto row = [](const char* name, auto wall, auto processor) {
    std::printf("%-20s", name);
    for (const auto& entry : fastest) std::printf("  %6.3f/%6.3f", wall(entry.second), processor(entry.second));
    std::printf("\n");
  };
  for (int p = 0; p < kPhases; ++p) {
    row(LoadPhases::name(static_cast<LoadPhase>(p)), [p](const Start& s) { return s.phases.seconds[p]; },
        [p](const Start& s) { return s.phases.processorSeconds[p]; });
  }
  auto rest = [](const Start& s, bool processor) {
    double phases = 0.0;
    for (int p = 0; p < kPhases; ++p) phases += processor ? s.phases.processorSeconds[p] : s.phases.seconds[p];
    return (processor ? s.processorSeconds : s.seconds) - phases;
  };
  row("the rest", [&](const Start& s) { return rest(s, false); }, [&](const Start& s) { return rest(s, true); });
  std::printf("of the drawing, made while\n");
  for (int p = 0; p <= kPhases; ++p) {
    const std::string name =
        std::string("  ") + (p == kPhases ? "in no phase" : LoadPhases::name(static_cast<LoadPhase>(p)));
    bool any = false;
    for (const auto& entry : fastest) any = any || entry.second.phases.drawingSeconds[p] > 0.0;
    if (!any) continue;
    row(name.c_str(), [p](const Start& s) { return s.phases.drawingSeconds[p]; },
        [p](const Start& s) { return s.phases.drawingProcessorSeconds[p]; });
  }
  row("to the first frame", [](const Start& s) { return s.seconds; },
      [](const Start& s) { return s.processorSeconds; });
  const Start& empty = fastest[0];
  row("over the empty part", [&](const Start& s) { return s.seconds - empty.seconds; },
      [&](const Start& s) { return s.processorSeconds - empty.processorSeconds; });
}

}  // namespace

int main(int argc, char** argv) { return runHeadlessBenchmarks(argc, argv, printPhases); }
