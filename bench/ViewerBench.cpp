// The particle viewer (mode 4) on the default data at 640 x 480, run by the
// application in-process as the player runs it (ten renders of the object,
// stencil shadows, 2000 particles, the glow filter, the statistics), against
// a named baseline in the same run:
//  - Mode4Frame: one frame of mode 4, the clock stepped by 1/60 s;
//  - ClearAndPresent: the same application's device clearing and presenting
//    an empty 640 x 480 frame, the floor of any frame.
// Counters: frames per second, triangles and shadow triangles and draws per
// frame, and where the processor time of the frames goes: the share of our
// code (the executable: the system and its platform layers) in the main
// thread's time, found by sampling the main thread's program counter every
// millisecond of its processor time, and the share of the driver's worker
// threads (llvmpipe's rasteriser) in all of the process's time.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>

#include "FrameProfile.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "rendering/Renderer.h"
#include "scene/StencilShadow.h"
#include "support/ModeApplication.h"

namespace {

// --- Mode 4 ------------------------------------------------------------------

// One application for the whole run, ended with the process.
ModeApplication& mode4() {
  static ModeApplication* made = ModeApplication::videoReady() ? new ModeApplication(4, 640, 480) : nullptr;
  return *made;
}

void frame() { mode4().frame(1.0 / 60.0); }

void Mode4Frame(benchmark::State& state) {
  mode4();
  for (int i = 0; i < 3; ++i) frame();  // past the first frames' program builds
  FrameCosts costs;
  d3d8ResetStatistics();
  int64_t triangles = 0;
  int64_t shadowTriangles = 0;
  costs.start();
  for (auto _ : state) {
    frame();
    triangles += frameTriangleCount;
    if (!stencilShadow.isNull()) shadowTriangles += stencilShadow->getShadowTriangleCount();
  }
  costs.finish(state);
  const double frames = static_cast<double>(state.iterations());
  state.counters["triangles/frame"] = static_cast<double>(triangles) / frames;
  state.counters["shadowTriangles/frame"] = static_cast<double>(shadowTriangles) / frames;
  state.counters["draws/frame"] = static_cast<double>(d3d8GetStatistics().drawCalls) / frames;
}
BENCHMARK(Mode4Frame)->Unit(benchmark::kMillisecond)->MinTime(5.0);

void ClearAndPresent(benchmark::State& state) {
  mode4();
  Renderer& renderer = *application->getRenderer();
  const double wallBefore = cpuSeconds(CLOCK_MONOTONIC);
  for (auto _ : state) {
    renderer.beginScene();
    renderer.clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    renderer.endScene();
    renderer.present();
  }
  state.counters["fps"] = static_cast<double>(state.iterations()) / (cpuSeconds(CLOCK_MONOTONIC) - wallBefore);
}
BENCHMARK(ClearAndPresent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
