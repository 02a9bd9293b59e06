// What the generated vertex programs' snap of every target position to the
// 1/16-pixel grid costs (platform/d3d8/ShaderGenerator.cpp): 60,000 lit
// vertices (20,000 small triangles under a directional light, through a
// perspective camera, so that every vertex has a w of its own) drawn ten
// times a frame through the Direct3D 8 layer, in three forms:
//  - BM_Snap...: the programs as the layer generates them;
//  - BM_SnapFirstForm..., the baseline: the same programs with the snap as it
//    was first written spliced in its place (divide by w, scale into the
//    viewport, floor, divide by the viewport and multiply back by w, all
//    behind a test of w > 0);
//  - BM_NoSnap...: the half-pixel shift alone, as the programs were before the
//    snap: what any form of the snap costs is measured from it.
// Each form twice: "Culled", every triangle culled (D3DCULL_CW), so that
// the frame is the vertex programs' work and little else, and "Drawn", the
// triangles drawn too (most of that frame is the driver's triangle set-up and
// rasterising, which no form changes).
// Headless on llvmpipe, rasterising in the calling thread (LP_NUM_THREADS
// 0); each frame ends with glFinish and is timed in this thread's processor
// time (the manual time), which other load on the machine hardly moves. The
// table at the end gives the baseline's time over the measured one.
// "pixels_unlike_first_form" counts the pixels of the last drawn frame that
// differ from the baseline's: both forms snap a position to the same grid
// point unless it lies within float rounding of half-way between two, where
// either choice is a snap, so a handful of edge pixels of the 20,000
// triangles may differ; without the snap tens of thousands do.
// For medians of interleaved runs:
//   --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/d3d8/d3d8.h"
#include "platform/sys/WindowHandle.h"
#include "support/HeadlessDevice.h"

namespace {

constexpr UINT kTarget = 512;
constexpr UINT kTriangles = 20000;
constexpr int kDrawsPerFrame = 10;

struct Vertex {
  float x, y, z;
  float nx, ny, nz;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

// The generated function that turns Direct3D's clip position into GL's x
// and y; the baselines replace its body.
const char* kSnapFunction = "vec2 glClipOfClip(vec4 clip) {\n";

// The snap's first form, with the viewport in pixels (uViewport, which the
// generated programs declare).
const char* kFirstForm =
    "const float kPixelShift = 0.5 - 1.0 / 256.0;\n"
    "vec2 glClipOfTarget(vec2 target, float w) {\n"
    "  vec2 snapped = floor(target * 16.0 + 0.5) / 16.0;\n"
    "  return ((snapped + kPixelShift - uViewport.xy) / uViewport.zw * 2.0 - 1.0) * w;\n"
    "}\n"
    "vec2 glClipOfClip(vec4 clip) {\n"
    "  vec2 flipped = vec2(clip.x, -clip.y);\n"
    "  return clip.w > 0.0 ? glClipOfTarget((flipped / clip.w * 0.5 + 0.5) * uViewport.zw + uViewport.xy, clip.w)\n"
    "                      : flipped + clip.w * 2.0 * kPixelShift / uViewport.zw;\n"
    "}\n";

// The programs before the snap: the shift in clip space.
const char* kShiftOnly =
    "const float kPixelShift = 0.5 - 1.0 / 256.0;\n"
    "vec2 glClipOfClip(vec4 clip) {\n"
    "  return vec2(clip.x, -clip.y) + clip.w * 2.0 * kPixelShift / uViewport.zw;\n"
    "}\n";

// Replaces the generated snap function by `form`; false when the generated
// source no longer holds it where the baselines look for it.
bool splice(std::string& source, const char* form) {
  const size_t begin = source.find(kSnapFunction);
  if (begin == std::string::npos) return false;
  const size_t end = source.find("\n}\n", begin);
  if (end == std::string::npos) return false;
  source.replace(begin, end + 3 - begin, form);
  return true;
}

enum class Form { generated, firstForm, shiftOnly };

struct Side {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  HWND__ handle;
  IDirect3DDevice8* device = nullptr;
  IDirect3DVertexBuffer8* vertices = nullptr;
  std::vector<uint32_t> lastFrame;
  bool spliced = true;
};

IDirect3D8* d3d = nullptr;
std::map<Form, Side> sides;

// Small triangles anywhere in the view, between 2 and 6 units away, with
// normals all round; the same every run.
std::vector<Vertex> triangles() {
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;  // 0..1
  };
  std::vector<Vertex> out;
  for (UINT t = 0; t < kTriangles; ++t) {
    const float z = 2.0f + 4.0f * next();
    const float cx = (next() * 2.0f - 1.0f) * z, cy = (next() * 2.0f - 1.0f) * z;
    const float nx = next() * 2.0f - 1.0f, ny = next() * 2.0f - 1.0f, nz = -next();
    const float size = 0.012f * z;
    out.push_back({cx - size, cy - size, z, nx, ny, nz});
    out.push_back({cx, cy + size, z, ny, nx, nz});
    out.push_back({cx + size, cy - size, z, nz, ny, nx});
  }
  return out;
}

// A left-handed perspective of 90 degrees, depth 1..10: w is the distance.
D3DMATRIX perspective() {
  D3DMATRIX p{};
  p._11 = p._22 = 1.0f;
  p._33 = 10.0f / 9.0f;
  p._34 = 1.0f;
  p._43 = -10.0f / 9.0f;
  return p;
}

void setScene(IDirect3DDevice8* d) {
  const D3DMATRIX projection = perspective();
  d->SetTransform(D3DTS_PROJECTION, &projection);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {0.3f, -0.5f, 0.8f};
  d->SetLight(0, &light);
  d->LightEnable(0, TRUE);
  D3DMATERIAL8 material{};
  material.Diffuse = {1.0f, 0.7f, 0.4f, 1.0f};
  material.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
  d->SetMaterial(&material);
  d->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
}

void drawFrame(const Side& s, bool culled) {
  IDirect3DDevice8* d = s.device;
  d->SetRenderState(D3DRS_CULLMODE, culled ? D3DCULL_CW : D3DCULL_NONE);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  d->SetStreamSource(0, s.vertices, sizeof(Vertex));
  d->SetVertexShader(kFvf);
  for (int draw = 0; draw < kDrawsPerFrame; ++draw) d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kTriangles);
  d->EndScene();
  glFinish();
}

std::vector<uint32_t> readTarget(IDirect3DDevice8* d) {
  IDirect3DSurface8* target = nullptr;
  d->GetRenderTarget(&target);
  IDirect3DTexture8* copy = nullptr;
  std::vector<uint32_t> pixels(kTarget * kTarget, 0);
  d->CreateTexture(kTarget, kTarget, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy);
  IDirect3DSurface8* level = nullptr;
  copy->GetSurfaceLevel(0, &level);
  d->CopyRects(target, nullptr, 0, level, nullptr);
  D3DLOCKED_RECT locked{};
  level->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  for (UINT y = 0; y < kTarget; ++y) {
    std::memcpy(&pixels[y * kTarget], static_cast<const uint8_t*>(locked.pBits) + y * static_cast<UINT>(locked.Pitch),
                kTarget * 4);
  }
  level->UnlockRect();
  level->Release();
  copy->Release();
  target->Release();
  return pixels;
}

// The device of one form: its program is built, and the driver's variants
// of it compiled, under that form's splice. Every form's is made before any
// is measured.
void open(Form form) {
  Side& s = sides[form];
  if (d3d == nullptr) d3d = Direct3DCreate8(D3D_SDK_VERSION);
  s.window = SDL_CreateWindow("snap", 0, 0, kTarget, kTarget, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  s.handle.sdlWindow = s.window;
  D3DPRESENT_PARAMETERS pp = windowedPresentParameters(&s.handle, kTarget);
  d3d->CreateDevice(0, D3DDEVTYPE_HAL, &s.handle, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &s.device);
  s.context = SDL_GL_GetCurrentContext();
  const std::vector<Vertex> data = triangles();
  const auto bytes = static_cast<UINT>(data.size() * sizeof(Vertex));
  s.device->CreateVertexBuffer(bytes, 0, kFvf, D3DPOOL_MANAGED, &s.vertices);
  BYTE* into = nullptr;
  s.vertices->Lock(0, 0, &into, 0);
  std::memcpy(into, data.data(), bytes);
  s.vertices->Unlock();
  setScene(s.device);
  if (form != Form::generated) {
    const char* replacement = form == Form::firstForm ? kFirstForm : kShiftOnly;
    d3d8EditVertexShaders(
        [&s, replacement](std::string& source) { s.spliced = s.spliced && splice(source, replacement); });
  }
  for (int frame = 0; frame < 3; ++frame) drawFrame(s, false);
  d3d8EditVertexShaders({});
}

Side& side(Form form) {
  Side& s = sides.at(form);
  SDL_GL_MakeCurrent(s.window, s.context);
  return s;
}

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void runForm(benchmark::State& state, Form form, bool culled) {
  Side& s = side(form);
  if (!s.spliced) {
    state.SkipWithError("the generated programs no longer hold glClipOfClip: the baseline cannot be spliced in");
    return;
  }
  for (auto _ : state) {
    const double before = threadSeconds();
    drawFrame(s, culled);
    state.SetIterationTime(threadSeconds() - before);
  }
  state.counters["vertices_per_frame"] = 3.0 * kTriangles * kDrawsPerFrame;
  if (culled) return;
  s.lastFrame = readTarget(s.device);
  const auto baseline = sides.find(Form::firstForm);
  if (form != Form::firstForm && baseline != sides.end() && !baseline->second.lastFrame.empty()) {
    int unlike = 0;
    for (size_t i = 0; i < s.lastFrame.size(); ++i) unlike += s.lastFrame[i] != baseline->second.lastFrame[i] ? 1 : 0;
    state.counters["pixels_unlike_first_form"] = unlike;
  }
}

void BM_SnapFirstFormCulled(benchmark::State& state) { runForm(state, Form::firstForm, true); }
void BM_SnapCulled(benchmark::State& state) { runForm(state, Form::generated, true); }
void BM_NoSnapCulled(benchmark::State& state) { runForm(state, Form::shiftOnly, true); }
void BM_SnapFirstFormDrawn(benchmark::State& state) { runForm(state, Form::firstForm, false); }
void BM_SnapDrawn(benchmark::State& state) { runForm(state, Form::generated, false); }
void BM_NoSnapDrawn(benchmark::State& state) { runForm(state, Form::shiftOnly, false); }
BENCHMARK(BM_SnapFirstFormCulled)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapCulled)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoSnapCulled)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapFirstFormDrawn)->UseManualTime()->MinTime(4.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapDrawn)->UseManualTime()->MinTime(4.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoSnapDrawn)->UseManualTime()->MinTime(4.0)->Unit(benchmark::kMillisecond);

// The devices go back before the windows, each in its own context.
void closeSides() {
  for (auto& entry : sides) {
    Side& s = entry.second;
    SDL_GL_MakeCurrent(s.window, s.context);
    s.vertices->Release();
    s.device->Release();
  }
  sides.clear();
  if (d3d != nullptr) d3d->Release();
  d3d = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LP_NUM_THREADS", "0", 0);
  SDL_Init(SDL_INIT_VIDEO);
  for (Form form : {Form::firstForm, Form::generated, Form::shiftOnly}) open(form);
  const int status = runBenchmarksWithRatios(argc, argv,
                                             {{"BM_SnapCulled", "BM_SnapFirstFormCulled", 0.0},
                                              {"BM_SnapCulled", "BM_NoSnapCulled", 0.0},
                                              {"BM_SnapFirstFormCulled", "BM_NoSnapCulled", 0.0},
                                              {"BM_SnapDrawn", "BM_SnapFirstFormDrawn", 0.0},
                                              {"BM_SnapDrawn", "BM_NoSnapDrawn", 0.0},
                                              {"BM_SnapFirstFormDrawn", "BM_NoSnapDrawn", 0.0}});
  closeSides();
  return status;
}
