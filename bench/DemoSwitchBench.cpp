// The demo's switches (mode 1 on the default data at 640 x 480, the whole
// recorded stream replayed as in DemoBench): the frames on which the show
// switches content (another scene, or a note or a layer's controller that
// makes the scene draw something else) against the frames that follow them.
// The baseline is the same stream without the drawing prepared at load
// (prepared:0), in the same run, on a new device each.
//
// Per switch, the worst of its first three frames is set against the median
// of the 30 frames from the switch on; the counters give the worst of those
// ratios, the worst switch frame, the median frame of the stream, the
// programs built after load (and their build time), the load time and the
// machine's load average. Every run starts without the driver's on-disk
// shader cache, as a first run on a new machine does, and llvmpipe
// rasterises in the calling thread, so the figures are that thread's
// processor time: the driver's compiling and drawing are in them, other
// processes on the machine hardly are.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

#include "HeadlessBenchMain.h"
#include "app/ControllerValues.h"
#include "app/MidiAssignments.h"
#include "parts/demo/DemoPart.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "rendering/Renderer.h"
#include "support/ModeApplication.h"

namespace {

constexpr double kStreamSeconds = 66.0;
constexpr double kStep = 1.0 / 30.0;
constexpr int kFirstFrames = 3;
constexpr int kWindow = 30;

double threadMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double loadAverage() {
  std::ifstream file("/proc/loadavg");
  double oneMinute = 0.0;
  file >> oneMinute;
  return oneMinute;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

constexpr int kLayerControllers = MidiAssignments::kLastLayerController - MidiAssignments::kFirstLayerController + 1;

// What a frame may switch on: the notes the scenes and layers read, the
// layers' controllers (on above the layers' threshold).
struct Inputs {
  int scene = -1;
  bool notes[DemoPart::kNoteSlots] = {};
  bool controllers[kLayerControllers] = {};
};

Inputs inputsOf(DemoPart& part) {
  Inputs in;
  in.scene = part.getSceneIndex();
  for (int n = MidiAssignments::kCameraNote; n < DemoPart::kNoteSlots; ++n) in.notes[n] = part.isNoteOn(n) != 0;
  for (int c = MidiAssignments::kFirstLayerController; c <= MidiAssignments::kLastLayerController; ++c) {
    in.controllers[c - MidiAssignments::kFirstLayerController] = controllerTable.get(c) > DemoLayer::kOnThreshold;
  }
  return in;
}

// A switch: another scene, or a note or controller that went on.
bool switched(const Inputs& before, const Inputs& now) {
  if (now.scene != before.scene) return true;
  for (int n = 0; n < DemoPart::kNoteSlots; ++n) {
    if (now.notes[n] && !before.notes[n]) return true;
  }
  for (int c = 0; c < kLayerControllers; ++c) {
    if (now.controllers[c] && !before.controllers[c]) return true;
  }
  return false;
}

struct Outcome {
  double worstRatio = 0.0;
};
Outcome outcomes[2];

void BM_DemoSwitches(benchmark::State& state) {
  const bool prepared = state.range(0) != 0;
  if (!ModeApplication::videoReady()) {
    state.SkipWithError("no video");
    return;
  }
  std::vector<double> frameMs;
  std::vector<bool> isSwitch;
  uint64_t built = 0, buildNs = 0;
  double loadSeconds = 0.0;
  const double loadBefore = loadAverage();
  for (auto _ : state) {
    DemoPart::resetRunFlags();
    DemoPart::setPreparingDrawing(prepared);
    const auto start = std::chrono::steady_clock::now();
    auto demo = std::make_unique<ModeApplication>(1, 640, 480, true, "musicOn false\n");
    loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto* part = dynamic_cast<DemoPart*>(application->getPart());
    if (part == nullptr) {
      state.SkipWithError("no demo part");
      return;
    }
    d3d8ResetStatistics();
    Inputs last = inputsOf(*part);
    for (double t = 0.0; t < kStreamSeconds; t += kStep) {
      const double before = threadMs();
      demo->frame(kStep);
      frameMs.push_back(threadMs() - before);
      const Inputs now = inputsOf(*part);
      isSwitch.push_back(switched(last, now));
      last = now;
    }
    const D3D8Statistics s = d3d8GetStatistics();
    built = s.programsBuilt;
    buildNs = s.programBuildNanoseconds;
    demo.reset();
    DemoPart::setPreparingDrawing(true);
  }
  double worstRatio = 0.0, worstSwitchMs = 0.0;
  int switches = 0, overTwice = 0;
  for (size_t i = 0; i < frameMs.size(); ++i) {
    if (!isSwitch[i] || i + kWindow > frameMs.size()) continue;
    ++switches;
    const double first = *std::max_element(frameMs.begin() + static_cast<long>(i),
                                           frameMs.begin() + static_cast<long>(i + kFirstFrames));
    const double steady = median(std::vector<double>(frameMs.begin() + static_cast<long>(i),
                                                     frameMs.begin() + static_cast<long>(i + kWindow)));
    const double ratio = steady > 0.0 ? first / steady : 0.0;
    worstRatio = std::max(worstRatio, ratio);
    worstSwitchMs = std::max(worstSwitchMs, first);
    if (ratio > 2.0) ++overTwice;
  }
  outcomes[prepared ? 1 : 0].worstRatio = worstRatio;
  state.counters["switches"] = switches;
  state.counters["switchesOverTwiceTheirMedian"] = overTwice;
  state.counters["worstSwitch/median"] = worstRatio;
  state.counters["worstSwitchFrameMs"] = worstSwitchMs;
  state.counters["medianFrameMs"] = median(frameMs);
  state.counters["worstFrameMs"] = frameMs.empty() ? 0.0 : *std::max_element(frameMs.begin(), frameMs.end());
  state.counters["programsBuiltAfterLoad"] = static_cast<double>(built);
  state.counters["programBuildMs"] = static_cast<double>(buildNs) * 1e-6;
  state.counters["loadSeconds"] = loadSeconds;
  state.counters["loadAverageBefore"] = loadBefore;
  state.counters["loadAverageAfter"] = loadAverage();
}
BENCHMARK(BM_DemoSwitches)->ArgName("prepared")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  setenv("LP_NUM_THREADS", "0", 0);
  return runHeadlessBenchmarks(argc, argv, [] {
    std::printf("\nworst switch frame / median of its 30 frames: unprepared %.2f, prepared %.2f (goal: at most 2)\n",
                outcomes[0].worstRatio, outcomes[1].worstRatio);
  });
}
