// The grow-tube, wavy-tube, ripple-grid and cube-sphere scenes, one frame
// each at 640 x 480 headless on llvmpipe, as the demo part draws it: update,
// the main pass, present, and a one-pixel read-back so that the frame is
// finished before the next one starts, on the default data set. Argument 1
// gives the scene the demo part's glow filter (the start option Glow), 0
// none.
//
// Baseline, in the same run and the same benchmark: the same frames with
// draws and clears stopping short of GL (the device layer's test seam), so
// everything on this side of GL - scene, effects, renderer, device layer -
// runs and nothing is rasterised; ourMsPerFrame is that frame's time. fps
// is the full frame rate, and our code's share of the full frames comes
// from FrameCosts, as in every scene and mode benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "FrameProfile.h"
#include "app/CameraFrustum.h"
#include "effects/GlowFilter.h"
#include "foundation/MathFunctions.h"
#include "parts/demo/CubeSphereScene.h"
#include "parts/demo/GrowTubeScene.h"
#include "parts/demo/RippleGridScene.h"
#include "parts/demo/WavyTubeScene.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "scene/RM_Object.h"
#include "support/HeadlessRenderer.h"
#include "support/DefaultData.h"
#include "parts/demo/TestDemoParent.h"  // the stand-in demo part of the scene tests

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kFrame = 1.0 / 60.0;
constexpr int kWarmUpFrames = 30;
constexpr int kBaselineFrames = 60;

using Clock = std::chrono::steady_clock;

// One renderer on the default data for the whole run.
struct Stage {
  Stage() {
    initMath();
    seedRandom(28);
    renderer = startHeadlessRenderer(kWidth, kHeight, thirtyTwoBitFormat(), true);
    setResourceManagerRenderer(renderer.get());
    CameraFrustum::useFarScene(renderer.get());
    glow = new GlowFilter(renderer.get());
    glow->init(10, 0.05f);
    renderer->getDevice()->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &pixel);
  }
  DefaultDataScope data;
  std::unique_ptr<Renderer> renderer;
  RefPtr<GlowFilter> glow;
  IDirect3DTexture8* pixel = nullptr;
};

Stage& stage() {
  static Stage* made = new Stage;  // lives for the run
  return *made;
}

// Waits for the frame: one pixel of the target read back.
void finish(Stage& s) {
  IDirect3DSurface8* target = nullptr;
  IDirect3DSurface8* level = nullptr;
  s.renderer->getDevice()->GetRenderTarget(&target);
  s.pixel->GetSurfaceLevel(0, &level);
  const RECT corner{0, 0, 1, 1};
  const POINT origin{0, 0};
  s.renderer->getDevice()->CopyRects(target, &corner, 1, level, &origin);
  level->Release();
  target->Release();
}

void frame(Stage& s, TestDemoParent& parent) {
  parent.update(kFrame);
  s.renderer->beginScene();
  parent.render(nullptr, PassFlag::normal);
  s.renderer->endScene();
  s.renderer->present();
  finish(s);
}

template <class Scene>
void SceneFrame(benchmark::State& state) {
  Stage& s = stage();
  TestDemoParent parent(s.renderer.get());
  RefPtr<Scene> scene(new Scene(&parent));
  scene->create();
  scene->setGlow(state.range(0) != 0 ? s.glow : RefPtr<GlowFilter>());
  parent.setChild(scene.get());
  s.renderer->beginScene();
  scene->load();
  s.renderer->endScene();
  for (int i = 0; i < kWarmUpFrames; ++i) frame(s, parent);

  d3d8ResetStatistics();
  FrameCosts costs;
  costs.start();
  for (auto _ : state) frame(s, parent);
  costs.finish(state);
  const D3D8Statistics drawn = d3d8GetStatistics();

  d3d8SkipRasterWork(true);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kBaselineFrames; ++i) frame(s, parent);
  const double withoutGl = std::chrono::duration<double>(Clock::now() - start).count() / kBaselineFrames;
  d3d8SkipRasterWork(false);

  const double frames = static_cast<double>(state.iterations());
  state.counters["ourMsPerFrame"] = withoutGl * 1000.0;
  state.counters["draws/frame"] = static_cast<double>(drawn.drawCalls) / frames;
  state.counters["triangles/frame"] = static_cast<double>(drawn.primitives) / frames;
  parent.setChild(nullptr);
}

BENCHMARK_TEMPLATE(SceneFrame, GrowTubeScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(SceneFrame, WavyTubeScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(SceneFrame, RippleGridScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(SceneFrame, CubeSphereScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
