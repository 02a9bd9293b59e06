// The demo (mode 1) on the default data at 640 x 480, run by the
// application in-process as the player runs it, replaying the whole
// recorded demo stream (66 s of clock time, 30 frames a second of it),
// against a named baseline in the same run:
//  - DemoStream: every frame of the stream; counters: the median and the
//    worst frame, frames per second, our code's share of the main thread's
//    time (program-counter samples, as in ViewerBench), the main thread's
//    share of the process's processor time (the rest is llvmpipe's
//    rasteriser threads), each scene's median frame, and the memory:
//    resident after loading, at the end, and the peak;
//  - ClearAndPresent: the same device clearing and presenting an empty
//    640 x 480 frame, the floor of any frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "FrameProfile.h"
#include "parts/demo/DemoPart.h"
#include "rendering/Renderer.h"
#include "support/ModeApplication.h"

namespace {

constexpr double kStreamSeconds = 66.0;
constexpr double kStep = 1.0 / 30.0;

double residentAfterLoad = 0.0;

ModeApplication& demo() {
  static ModeApplication* made = nullptr;
  if (made == nullptr && ModeApplication::videoReady()) {
    made = new ModeApplication(1, 640, 480, true, "musicOn false\n");
    residentAfterLoad = memoryMiB("VmRSS");
  }
  return *made;
}

void DemoStream(benchmark::State& state) {
  demo();
  std::vector<double> frameMs;
  frameMs.reserve(static_cast<size_t>(kStreamSeconds / kStep) + 1);
  std::vector<int> sceneOf;
  sceneOf.reserve(frameMs.capacity());
  auto* part = dynamic_cast<DemoPart*>(application->getPart());
  if (part == nullptr) {
    state.SkipWithError("no demo part");
    return;
  }
  MainThreadSampler sampler;
  double wallSeconds = 0.0, mainSeconds = 0.0, processSeconds = 0.0;
  for (auto _ : state) {
    const double mainBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    sampler.start();
    for (double t = 0.0; t < kStreamSeconds; t += kStep) {
      const auto before = std::chrono::steady_clock::now();
      demo().frame(kStep);
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - before;
      frameMs.push_back(took.count());
      sceneOf.push_back(part->getSceneIndex());
      wallSeconds += took.count() / 1000.0;
    }
    sampler.stop();
    mainSeconds += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainBefore;
    processSeconds += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
  }
  std::vector<double> sorted = frameMs;
  std::sort(sorted.begin(), sorted.end());
  state.counters["frames"] = static_cast<double>(sorted.size());
  state.counters["medianFrameMs"] = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
  state.counters["worstFrameMs"] = sorted.empty() ? 0.0 : sorted.back();
  state.counters["fps"] = wallSeconds > 0.0 ? static_cast<double>(sorted.size()) / wallSeconds : 0.0;
  reportShares(state, mainSeconds, processSeconds);
  state.counters["residentAfterLoadMiB"] = residentAfterLoad;
  state.counters["residentAtEndMiB"] = memoryMiB("VmRSS");
  state.counters["peakMiB"] = memoryMiB("VmHWM");
  // Each scene's median frame, over the frames that showed it.
  for (int scene = 0; scene < DemoPart::kSceneCount; ++scene) {
    std::vector<double> times;
    for (size_t i = 0; i < frameMs.size(); ++i) {
      if (sceneOf[i] == scene) times.push_back(frameMs[i]);
    }
    if (times.empty()) continue;
    std::sort(times.begin(), times.end());
    state.counters["scene" + std::to_string(scene) + "MedianMs"] = times[times.size() / 2];
  }
  state.counters["endScreenLatched"] = DemoPart::isEndScreenLatched() ? 1.0 : 0.0;
}
BENCHMARK(DemoStream)->Unit(benchmark::kSecond)->Iterations(1);

void ClearAndPresent(benchmark::State& state) {
  demo();
  Renderer& renderer = *application->getRenderer();
  for (auto _ : state) {
    renderer.beginScene();
    renderer.clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    renderer.endScene();
    renderer.present();
  }
}
BENCHMARK(ClearAndPresent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
