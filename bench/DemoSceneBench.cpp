// One frame of each demo scene of the first group at 640 x 480, headless on
// llvmpipe (update by 1/60 s, render in the main pass, present, and a
// one-pixel read-back so that the rasteriser has finished), through a
// stand-in demo part, against two baselines in the same run:
//  - EmptyFrame: begin, clear, end, present and the read-back on the same
//    device (the floor every frame pays);
//  - SceneFrameRecorded: the same scene frame on the tests' recording
//    device, which does no GL work: our own code's cost (an upper bound, as
//    the recording adds its own bookkeeping).
// Counters: frames per second, the device draws and primitives of one
// frame, and our code's share of the frames (FrameCosts). Times are wall-clock (llvmpipe rasterises on threads of its own).
// The scenes draw the default data set.
#include <benchmark/benchmark.h>

#include <memory>

#include "FrameProfile.h"
#include "TestDemoParent.h"
#include "app/CameraFrustum.h"
#include "foundation/MathFunctions.h"
#include "parts/demo/ColoramaScene.h"
#include "parts/demo/HakenbogenScene.h"
#include "parts/demo/LogoScene.h"
#include "parts/demo/Tronic3Scene.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "rendering/FakeD3D8.h"
#include "scene/RM_Object.h"
#include "scene/RM_Texture.h"
#include "support/HeadlessRenderer.h"
#include "support/DefaultData.h"
#include "support/DevicePixels.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kFrame = 1.0 / 60.0;

// The default data set, as the player reads it, for the whole run.
DefaultDataScope& benchData() {
  static DefaultDataScope data;
  return data;
}

// A 640 x 480 renderer on a hidden window of that size, on the real device
// layer or on the recording device.
class Screen {
 public:
  explicit Screen(bool recording) {
    HeadlessDisplay& display = headlessDisplay();
    window = CreateWindowExA(0, "HeadlessDisplay", "bench", WS_OVERLAPPED, 0, 0, kWidth, kHeight, nullptr, nullptr,
                             nullptr, nullptr);
    if (recording) {
      fake = new FakeDirect3D8;
      direct3DInterface = fake;
    } else {
      display.d3d->AddRef();
      direct3DInterface = display.d3d;
    }
    renderer = std::make_unique<Renderer>();
    renderer->init(window, kWidth, kHeight, false, true, false, thirtyTwoBitFormat(), 0, 0);
    renderer->setViewport(Viewport(0, 0, kWidth, kHeight, 0, 1));
    CameraFrustum::useFarScene(renderer.get());
    setResourceManagerRenderer(renderer.get());
  }
  ~Screen() {
    setResourceManagerRenderer(nullptr);
    renderer.reset();
    DestroyWindow(window);
  }
  // The recording device's log and draw records, emptied every frame.
  void forget() {
    if (fake == nullptr) return;
    fake->log.clear();
    if (fake->lastDevice != nullptr) fake->lastDevice->draws.clear();
  }

  std::unique_ptr<Renderer> renderer;
  FakeDirect3D8* fake = nullptr;
  HWND window = nullptr;
};

// A scene made and loaded under a stand-in demo part, as the demo part
// does it (its load draws inside the part's scene bracket).
template <class S>
struct Shown {
  explicit Shown(Renderer* renderer) : parent(renderer), scene(new S(&parent)) {
    parent.setChild(scene.get());
    scene->create();
    renderer->beginScene();
    scene->load();
    renderer->endScene();
  }
  TestDemoParent parent;
  RefPtr<S> scene;
};

// The device's work is done once a pixel of the frame can be read.
void finish(Renderer& renderer, bool recording) {
  if (!recording) benchmark::DoNotOptimize(readTargetPixel(renderer.getDevice(), 0, 0));
}

void frame(Renderer& renderer, TestDemoParent& parent, bool recording) {
  parent.update(kFrame);
  renderer.beginScene();
  parent.render(nullptr, 1);
  renderer.endScene();
  renderer.present();
  finish(renderer, recording);
}

template <class S>
void sceneFrame(benchmark::State& state, bool recording) {
  benchData();
  initMath();
  seedRandom(1);
  Screen screen(recording);
  Shown<S> shown(screen.renderer.get());
  frame(*screen.renderer, shown.parent, recording);
  d3d8ResetStatistics();
  FrameCosts costs;
  costs.start();
  for (auto _ : state) {
    frame(*screen.renderer, shown.parent, recording);
    screen.forget();
  }
  costs.finish(state);
  if (!recording) {
    const D3D8Statistics s = d3d8GetStatistics();
    const double frames = static_cast<double>(state.iterations());
    state.counters["draws/frame"] = static_cast<double>(s.drawCalls) / frames;
    state.counters["primitives/frame"] = static_cast<double>(s.primitives) / frames;
  }
}

void BM_EmptyFrame(benchmark::State& state) {
  Screen screen(false);
  for (auto _ : state) {
    screen.renderer->beginScene();
    screen.renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    screen.renderer->endScene();
    screen.renderer->present();
    finish(*screen.renderer, false);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneFrame_Logo(benchmark::State& state) { sceneFrame<LogoScene>(state, false); }
void BM_SceneFrameRecorded_Logo(benchmark::State& state) { sceneFrame<LogoScene>(state, true); }
void BM_SceneFrame_Tronic3(benchmark::State& state) { sceneFrame<Tronic3Scene>(state, false); }
void BM_SceneFrameRecorded_Tronic3(benchmark::State& state) { sceneFrame<Tronic3Scene>(state, true); }
BENCHMARK(BM_SceneFrame_Logo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneFrameRecorded_Logo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneFrame_Tronic3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneFrameRecorded_Tronic3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneFrame_Hakenbogen(benchmark::State& state) { sceneFrame<HakenbogenScene>(state, false); }
void BM_SceneFrameRecorded_Hakenbogen(benchmark::State& state) { sceneFrame<HakenbogenScene>(state, true); }
void BM_SceneFrame_Colorama(benchmark::State& state) { sceneFrame<ColoramaScene>(state, false); }
void BM_SceneFrameRecorded_Colorama(benchmark::State& state) { sceneFrame<ColoramaScene>(state, true); }
BENCHMARK(BM_SceneFrame_Hakenbogen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneFrameRecorded_Hakenbogen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneFrame_Colorama)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneFrameRecorded_Colorama)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
