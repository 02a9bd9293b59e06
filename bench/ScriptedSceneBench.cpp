// Mode 6, the scripted scene, on the default data at 640 x 480, headless on
// llvmpipe, against a named baseline in the same run:
//  - ScriptedSceneFrame/glow:1 (as the default data runs it) and /glow:0:
//    the application's frame, that is the part's update by 1/60 s of its
//    show and its render (the scene in two draw passes with the letterbox
//    between them, the text objects, the glow filter's extra pass and blur),
//    the present, and a one-pixel read-back so the rasteriser's work is in
//    the figure; the show is restarted ('A') before its end;
//  - EmptyFrame: the same window's frame bracket, clear, present and
//    read-back with nothing drawn (the floor of every frame).
// Counters: frames per second, the triangles and device draws of a frame,
// and our code's share of the frames (FrameCosts).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "FrameProfile.h"
#include "parts/ScriptedScenePart.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "rendering/Renderer.h"
#include "support/DevicePixels.h"
#include "support/ModeApplication.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kFrameTime = 1.0 / 60.0;
// The show ends at 18 s: restarted a little before.
constexpr double kRestartTime = 17.5;
constexpr int kWarmUpFrames = 30;

// Mode 6 in a kWidth x kHeight window, `firstLines` before its settings;
// none without video or a part.
std::unique_ptr<ModeApplication> startMode6(const std::string& firstLines) {
  if (!ModeApplication::videoReady()) return nullptr;
  std::unique_ptr<ModeApplication> mode = ModeApplication::settingsFirst(6, firstLines);
  if (!mode->create(kWidth, kHeight)) return nullptr;
  return mode;
}

void finishFrame(Renderer& renderer) { benchmark::DoNotOptimize(readTargetPixel(renderer.getDevice(), 0, 0)); }

void ScriptedSceneFrame(benchmark::State& state) {
  const bool glow = state.range(0) != 0;
  std::unique_ptr<ModeApplication> mode = startMode6(glow ? "" : "isGlow false");
  if (mode == nullptr) {
    state.SkipWithError("mode 6 did not start");
    return;
  }
  auto* part = dynamic_cast<ScriptedScenePart*>(application->getPart());
  Renderer& renderer = *application->getRenderer();
  for (int i = 0; i < kWarmUpFrames; ++i) mode->frame(kFrameTime);
  d3d8ResetStatistics();
  uint64_t triangles = 0;
  FrameCosts costs;
  costs.start();
  for (auto _ : state) {
    if (part->getTime() > kRestartTime) part->key('A', false);
    mode->frame(kFrameTime);
    triangles += static_cast<uint64_t>(frameTriangleCount);
    finishFrame(renderer);
  }
  costs.finish(state);
  const double frames = static_cast<double>(state.iterations());
  state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["triangles_per_frame"] = static_cast<double>(triangles) / frames;
  state.counters["draws_per_frame"] = static_cast<double>(d3d8GetStatistics().drawCalls) / frames;
}
BENCHMARK(ScriptedSceneFrame)->ArgName("glow")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(600)->UseRealTime();

void EmptyFrame(benchmark::State& state) {
  std::unique_ptr<ModeApplication> mode = startMode6("");
  if (mode == nullptr) {
    state.SkipWithError("mode 6 did not start");
    return;
  }
  Renderer& renderer = *application->getRenderer();
  for (auto _ : state) {
    renderer.beginScene();
    renderer.clear(3, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f);
    renderer.endScene();
    renderer.present();
    finishFrame(renderer);
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond)->Iterations(600)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
