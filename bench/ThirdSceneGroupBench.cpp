// One frame of each of the metaball, bubble, UFO and second tunnel scenes at
// 640 x 480, headless on llvmpipe, against a named baseline in the same run:
//  - SceneFrame/<scene>: the scene's update by 1/60 s and its main pass
//    under the stand-in demo part, inside the frame bracket, then present
//    and a one-pixel read-back, so the rasteriser's work is in the figure;
//  - EmptyFrame: the same bracket, clear, present and read-back with nothing
//    drawn (the floor of every frame).
// Counters: frames per second, the milliseconds of the update (the scene's
// own simulation) and of the render (the effects' per-frame work, the
// renderer, the device layer and the GL driver) within the frame, and our
// code's share of the frames (FrameCosts).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FrameProfile.h"
#include "app/CameraFrustum.h"
#include "foundation/Image.h"
#include "foundation/IniFile.h"
#include "foundation/MathFunctions.h"
#include "parts/demo/BubbleScene.h"
#include "parts/demo/MetaballScene.h"
#include "parts/demo/Tunnel2Scene.h"
#include "parts/demo/UfoScene.h"
#include "parts/demo/TestDemoParent.h"
#include "platform/win/WinUser.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"
#include "scene/RM_Texture.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Pictures of the names the scenes load, 256 x 256 with a pattern, in a
// directory of the run's own.
class BenchPictures {
 public:
  BenchPictures() : directory(std::filesystem::temp_directory_path() / "zd-scene-bench") {
    std::filesystem::create_directories(directory);
    const char* names[] = {"tunnel", "bump", "spikes", "chrome1", "bubble", "ufonew", "tunnel2"};
    for (const char* name : names) write(name);
    // The UFO's object: a flat square (its strands trail its four corners).
    std::ofstream(directory / "dorinobj1.wrl")
        << "DEF square Transform { children [ Shape { geometry IndexedFaceSet { "
           "coord Coordinate { point [ -10 -10 0, 10 -10 0, 10 10 0, -10 10 0 ] } "
           "coordIndex [ 0 1 2 -1, 0 2 3 -1 ] solid FALSE } } ] }\n";
    const std::string objects = directory.string() + "/";
    iniFile.setString("vrmlPath", objects.c_str());
    iniFile.setString("objectPath", objects.c_str());
    setPictureLocator([this](String& path, const String& name) {
      path = String((directory / (std::string(name.toLower().getChars()) + ".jpg")).c_str());
      return std::filesystem::exists(path.getChars());
    });
  }
  ~BenchPictures() {
    setPictureLocator(PictureLocator());
    std::filesystem::remove_all(directory);
  }

 private:
  void write(const char* name) {
    Image image;
    image.create(256, 256);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) image.getPixels()[y * 256 + x] = 0xFF000000u | (x << 16) | (y << 8) | ((x ^ y) & 255);
    }
    image.saveJPG((directory / name).c_str(), 90);
  }

  std::filesystem::path directory;
};

// One 640 x 480 window and renderer for the whole run, with the demo's view.
struct BenchDisplay {
  BenchDisplay() {
    initMath();
    seedRandom(4242);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.lpszClassName = "SceneBench";
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, "SceneBench", "scene bench", WS_OVERLAPPED, 0, 0, kWidth, kHeight, nullptr, nullptr,
                             nullptr, nullptr);
    direct3DInterface = Direct3DCreate8(D3D_SDK_VERSION);
    TextureFormat format;
    format.set32Bit(false);
    renderer = std::make_unique<Renderer>();
    renderer->init(window, kWidth, kHeight, false, true, false, format, 0, 0);
    renderer->setViewport(Viewport(0.0f, 0.0f, kWidth, kHeight, 0.0f, 1.0f));
    CameraFrustum::useFarScene(renderer.get());
    setResourceManagerRenderer(renderer.get());
    IDirect3DDevice8* device = renderer->getDevice();
    IDirect3DSurface8* target = nullptr;
    device->GetRenderTarget(&target);
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    target->Release();
    device->CreateTexture(1, 1, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &probeTexture);
    probeTexture->GetSurfaceLevel(0, &probe);
  }

  // Waits for the frame's drawing: one pixel of the back buffer copied out.
  void finish() {
    IDirect3DDevice8* device = renderer->getDevice();
    IDirect3DSurface8* target = nullptr;
    device->GetRenderTarget(&target);
    const RECT pixel{0, 0, 1, 1};
    const POINT at{0, 0};
    device->CopyRects(target, &pixel, 1, probe, &at);
    target->Release();
  }

  HWND window = nullptr;
  std::unique_ptr<Renderer> renderer;
  IDirect3DTexture8* probeTexture = nullptr;
  IDirect3DSurface8* probe = nullptr;
};

BenchDisplay& display() {
  static BenchPictures pictures;
  static BenchDisplay made;
  return made;
}

double milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

template <class Scene>
void SceneFrame(benchmark::State& state) {
  BenchDisplay& d = display();
  Renderer& r = *d.renderer;
  TestDemoParent parent(&r);
  RefPtr<Scene> scene(new Scene(&parent));
  scene->create();
  parent.setChild(scene.get());
  // Loading draws, inside a frame as the demo part's load has it.
  r.beginScene();
  scene->load();
  r.endScene();
  double updating = 0.0, rendering = 0.0;
  FrameCosts costs;
  costs.start();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    parent.update(1.0 / 60.0);
    const auto updated = std::chrono::steady_clock::now();
    r.beginScene();
    parent.render(nullptr, 1);
    r.endScene();
    r.present();
    d.finish();
    const auto drawn = std::chrono::steady_clock::now();
    updating += milliseconds(updated - start);
    rendering += milliseconds(drawn - updated);
  }
  costs.finish(state);
  parent.setChild(nullptr);
  const double frames = static_cast<double>(state.iterations());
  state.counters["update_ms"] = updating / frames;
  state.counters["render_ms"] = rendering / frames;
}
BENCHMARK_TEMPLATE(SceneFrame, MetaballScene)->Name("SceneFrame/MetaballScene")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(SceneFrame, BubbleScene)->Name("SceneFrame/BubbleScene")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(SceneFrame, UfoScene)->Name("SceneFrame/UfoScene")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(SceneFrame, Tunnel2Scene)->Name("SceneFrame/Tunnel2Scene")->UseRealTime()->Unit(benchmark::kMillisecond);

void EmptyFrame(benchmark::State& state) {
  BenchDisplay& d = display();
  Renderer& r = *d.renderer;
  for (auto _ : state) {
    r.beginScene();
    r.clear(7, Color(0, 0, 0, 1), 0, 1.0f);
    r.endScene();
    r.present();
    d.finish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(EmptyFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
