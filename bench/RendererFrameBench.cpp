// One frame of 3000 small draws with the state changes typical of the mesh
// display (eight materials cycling through cull mode, lighting, texture
// factor, z-write and blending; with argument 1 a quarter of the draws
// blended and so sorted back to front), drawn through the Renderer and its caches, against
// two baselines on the device layer alone:
//  - LayerEveryState: the same draws with every state the draw relies on
//    sent before each draw (what drawables would do without the caches);
//  - LayerChangedStates: only the states that differ from the previous draw,
//    tracked by hand, blended draws unsorted (the floor of device work).
// Counters give the device calls of one frame; headless on llvmpipe.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "foundation/Vector.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "rendering/RenderStateIds.h"
#include "rendering/Renderer.h"
#include "support/HeadlessRenderer.h"

namespace {

constexpr int kDraws = 3000;
constexpr int kMaterials = 8;
constexpr int kSize = 64;

// The states of one material in the renderer's own numbering.
struct Material {
  int cull;
  int lighting;
  int zWrite;
  int blend;
  int factor;
};

// With `blended`, materials 3 and 7 are blended without z-write.
Material material(int i, bool blended) {
  bool transparent = blended && i % 4 == 3;
  return Material{i % 3, (i / 2) % 2, transparent ? 0 : 1, transparent ? 1 : 0,
                  static_cast<int>(0xFF000000u | static_cast<uint32_t>(i * 0x202020))};
}

// A renderer on a fresh device with one small mesh of 12 triangles.
class Scene {
 public:
  Scene() : renderer(startHeadlessRenderer(kSize, thirtyTwoBitFormat())) {
    VertexFormat layout;
    vb = renderer->createVertexBuffer();
    vb->create(36, &layout, 0);
    auto* bytes = static_cast<BYTE*>(vb->lock(0, -1, false));
    for (int v = 0; v < 36; ++v) {
      float position[3] = {static_cast<float>(v % 6) - 3.0f, static_cast<float>(v % 5) - 2.0f, 5.0f + v % 7};
      float normal[3] = {0.0f, 0.0f, -1.0f};
      uint32_t colour = 0x80FFFFFFu;
      std::memcpy(bytes + v * 36, position, sizeof position);
      std::memcpy(bytes + v * 36 + 12, normal, sizeof normal);
      std::memcpy(bytes + v * 36 + 24, &colour, sizeof colour);
    }
    vb->unLock();
    ib = renderer->createIndexBuffer();
    ib->create(36, false);
    uint16_t* indices = ib->lock(0, -1, false);
    for (uint16_t i = 0; i < 36; ++i) indices[i] = i;
    ib->unLock();
  }
  ~Scene() {
    vb = RefPtr<VertexBuffer>();
    ib = RefPtr<IndexBuffer>();
    renderer.reset();
  }

  IDirect3DDevice8* device() { return renderer->getDevice(); }

  std::unique_ptr<Renderer> renderer;
  RefPtr<VertexBuffer> vb;
  RefPtr<IndexBuffer> ib;
};

Matrix placement(int draw) {
  return Matrix(Vector(static_cast<float>(draw % 10) * 0.1f, 0.0f, static_cast<float>(draw % 13)));
}

void rendererFrame(Scene& scene, bool blended) {
  Renderer& r = *scene.renderer;
  r.beginScene();
  r.clear(3, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f);
  r.setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendSourceAlpha);
  r.setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendInverseSourceAlpha);
  for (int d = 0; d < kDraws; ++d) {
    Material m = material(d % kMaterials, blended);
    r.setRenderState(RenderStateId::cullMode, m.cull);
    r.setRenderState(RenderStateId::lighting, m.lighting);
    r.setRenderState(RenderStateId::zWrite, m.zWrite);
    r.setRenderState(RenderStateId::alphaBlend, m.blend);
    r.setRenderState(RenderStateId::textureFactor, m.factor);
    r.setObjectTransform(placement(d), 0);
    r.drawIndexedTriangles(scene.vb, scene.ib, 0, -1);
  }
  r.endScene();
}

// The device values of a material, as the renderer would translate them.
void sendMaterial(IDirect3DDevice8* device, const Material& m, const Material* previous) {
  if (previous == nullptr || previous->cull != m.cull) {
    device->SetRenderState(D3DRS_CULLMODE, static_cast<DWORD>(m.cull + 1));
  }
  if (previous == nullptr || previous->lighting != m.lighting) {
    device->SetRenderState(D3DRS_LIGHTING, static_cast<DWORD>(m.lighting));
  }
  if (previous == nullptr || previous->zWrite != m.zWrite) {
    device->SetRenderState(D3DRS_ZWRITEENABLE, static_cast<DWORD>(m.zWrite));
  }
  if (previous == nullptr || previous->blend != m.blend) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, static_cast<DWORD>(m.blend));
  }
  if (previous == nullptr || previous->factor != m.factor) {
    device->SetRenderState(D3DRS_TEXTUREFACTOR, static_cast<DWORD>(m.factor));
  }
}

void layerFrame(Scene& scene, bool everyState, bool blended) {
  IDirect3DDevice8* device = scene.device();
  device->BeginScene();
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  VertexFormat* layout = scene.vb->getVertexFormat();
  Material previous{};
  for (int d = 0; d < kDraws; ++d) {
    Material m = material(d % kMaterials, blended);
    sendMaterial(device, m, everyState || d == 0 ? nullptr : &previous);
    previous = m;
    D3DXMATRIX world = placement(d).toD3DX();
    device->SetTransform(D3DTS_WORLDMATRIX(0), &world);
    if (everyState || d == 0) {
      device->SetStreamSource(0, scene.vb->getDeviceBuffer(), static_cast<UINT>(layout->getStride()));
      device->SetVertexShader(layout->getFVF());
      device->SetIndices(scene.ib->getDeviceBuffer(), 0);
    }
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 36, 0, 12);
  }
  device->EndScene();
}

void reportCalls(benchmark::State& state) {
  D3D8Statistics s = d3d8GetStatistics();
  double frames = static_cast<double>(state.iterations());
  state.counters["stateCalls/frame"] =
      static_cast<double>(s.renderStateCalls + s.textureStageCalls + s.textureCalls) / frames;
  state.counters["otherCalls/frame"] = static_cast<double>(s.transformCalls + s.otherStateCalls) / frames;
  state.counters["draws/frame"] = static_cast<double>(s.drawCalls) / frames;
}

// Argument 0: every draw opaque; 1: a quarter of the draws blended.
void BM_RendererFrame(benchmark::State& state) {
  bool blended = state.range(0) != 0;
  Scene scene;
  rendererFrame(scene, blended);
  d3d8ResetStatistics();
  for (auto _ : state) rendererFrame(scene, blended);
  reportCalls(state);
}
BENCHMARK(BM_RendererFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LayerEveryState(benchmark::State& state) {
  bool blended = state.range(0) != 0;
  Scene scene;
  layerFrame(scene, true, blended);
  d3d8ResetStatistics();
  for (auto _ : state) layerFrame(scene, true, blended);
  reportCalls(state);
}
BENCHMARK(BM_LayerEveryState)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LayerChangedStates(benchmark::State& state) {
  bool blended = state.range(0) != 0;
  Scene scene;
  layerFrame(scene, false, blended);
  d3d8ResetStatistics();
  for (auto _ : state) layerFrame(scene, false, blended);
  reportCalls(state);
}
BENCHMARK(BM_LayerChangedStates)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
