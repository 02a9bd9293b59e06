// The effect test part (mode 5) on the default data at 640 x 480, run by
// the application in-process as the player runs it, against named
// baselines in the same run:
//  - Mode5AllEffectsHeld: one frame of mode 5 with every effect key held at
//    once (both banks; the clock stepped by 1/60 s);
//  - Mode5NothingHeld: the same part with no key held (the object, the sky
//    box and the statistics);
//  - ClearAndPresent: the same device clearing and presenting an empty
//    frame, the floor of any frame.
// Counters: frames per second, triangles and draws per frame, and where the
// processor time of the frames goes (our code's share of the main thread,
// sampled; the main thread's share of the process, the rest being the
// rasteriser's worker threads).
//
// The L-system tree's drawing, inside the same application:
//  - TreeDrawnByObjectRenders: the tree as it draws itself, regenerated with
//    its sway, 1331 renders of the blossom object and the prisms;
//  - TreeDrawnBatched: the same triangles (the prisms and 1331 blossom
//    copies) as one static mesh drawn with one call.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>

#include "FrameProfile.h"
#include "effects/Effect3.h"
#include "parts/EffectTestPart.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "rendering/Renderer.h"
#include "scene/Mesh.h"
#include "scene/OneMesh.h"
#include "scene/RM_Texture.h"
#include "support/ModeApplication.h"

namespace {

ModeApplication& mode5() {
  static ModeApplication* made = ModeApplication::videoReady() ? new ModeApplication(5, 640, 480) : nullptr;
  return *made;
}

EffectTestPart& part() { return *static_cast<EffectTestPart*>(application->getPart()); }

void frame() { mode5().frame(1.0 / 60.0); }

void holdEveryKey(bool held) {
  EffectTestPart& p = part();
  p.key(EffectTestPart::kShiftKey, false);
  for (int32_t key = EffectTestPart::kSecondBankFirst; key <= EffectTestPart::kSecondBankLast; ++key) p.key(key, !held);
  p.key(EffectTestPart::kShiftKey, true);
  for (int32_t key = 'B'; key <= 'Y'; ++key) {
    if (key != 'V') p.key(key, !held);
  }
}

void modeFrames(benchmark::State& state, bool allHeld) {
  mode5();
  holdEveryKey(allHeld);
  for (int i = 0; i < 3; ++i) frame();  // past the first frames' program builds
  FrameCosts costs;
  d3d8ResetStatistics();
  int64_t triangles = 0;
  costs.start();
  for (auto _ : state) {
    frame();
    triangles += frameTriangleCount;
  }
  costs.finish(state);
  const double frames = static_cast<double>(state.iterations());
  state.counters["triangles/frame"] = static_cast<double>(triangles) / frames;
  state.counters["draws/frame"] = static_cast<double>(d3d8GetStatistics().drawCalls) / frames;
  holdEveryKey(false);
}

void Mode5AllEffectsHeld(benchmark::State& state) { modeFrames(state, true); }
BENCHMARK(Mode5AllEffectsHeld)->Unit(benchmark::kMillisecond)->MinTime(5.0);

void Mode5NothingHeld(benchmark::State& state) { modeFrames(state, false); }
BENCHMARK(Mode5NothingHeld)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void ClearAndPresent(benchmark::State& state) {
  mode5();
  Renderer& renderer = *application->getRenderer();
  const double before = cpuSeconds(CLOCK_MONOTONIC);
  for (auto _ : state) {
    renderer.beginScene();
    renderer.clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    renderer.endScene();
    renderer.present();
  }
  state.counters["fps"] = static_cast<double>(state.iterations()) / (cpuSeconds(CLOCK_MONOTONIC) - before);
}
BENCHMARK(ClearAndPresent)->Unit(benchmark::kMillisecond);

// --- The L-system tree -------------------------------------------------------

Effect3& tree() { return *static_cast<Effect3*>(part().getEffectOfKey('F', true)); }

// One tree frame: the bracket, the drawing, present.
template <class Draw>
void treeFrames(benchmark::State& state, Draw draw) {
  Renderer& renderer = *application->getRenderer();
  tree().setActive(true);
  const double before = cpuSeconds(CLOCK_MONOTONIC);
  int64_t triangles = 0;
  for (auto _ : state) {
    frameTriangleCount = 0;
    renderer.beginScene();
    renderer.clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    draw(renderer);
    renderer.endScene();
    renderer.present();
    triangles += frameTriangleCount;
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["fps"] = frames / (cpuSeconds(CLOCK_MONOTONIC) - before);
  state.counters["triangles/frame"] = static_cast<double>(triangles) / frames;
  tree().setActive(false);
}

void TreeDrawnByObjectRenders(benchmark::State& state) {
  mode5();
  treeFrames(state, [](Renderer&) {
    tree().update(1.0 / 60.0);
    tree().render(nullptr, 1);
  });
}
BENCHMARK(TreeDrawnByObjectRenders)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The prisms and every blossom mesh at every placement, in one mesh.
RefPtr<Mesh> batchedTree(Renderer& renderer) {
  Effect3& t = tree();
  t.generate(false);
  RefPtr<Mesh> batch(new Mesh);
  batch->setMaterialCount(1);
  batch->getMaterial(0).twoSided = false;
  batch->getMaterial(0).unbindTexture = true;
  batch->addColors(1, false)->set(0.0f, 1.0f, 1.0f, 1.0f);
  auto append = [&](Mesh& source, const Matrix& placement) {
    Vector* vertices = batch->addVertices(source.vertices.getCount(), true);
    Vector* normals = batch->addNormals(source.vertices.getCount(), true);
    for (int v = 0; v < source.vertices.getCount(); ++v) {
      vertices[v] = source.vertices[v];
      vertices[v].transformCoord(placement);
      normals[v] = Vector(0, 1, 0);
    }
    Triangle* triangles = batch->addTriangles(source.triangles.getCount(), true);
    for (int i = 0; i < source.triangles.getCount(); ++i) {
      const Triangle& from = source.triangles[i];
      triangles[i].setVertices(from.vertex[0], from.vertex[1], from.vertex[2]).setNormalsFromVertices()
          .setColors(0, 0, 0).setMaterial(0);
      triangles[i].addOffsets(*batch);
    }
  };
  append(*t.getMesh(), Matrix());
  MeshContainer& blossom = *t.getBlossom();
  for (int k = 0; k < t.getBlossomPlacements().getCount(); ++k) {
    for (int n = 0; n < blossom.getOneMeshCount(); ++n) {
      RefPtr<Mesh> mesh = blossom.getMesh(n);
      if (!mesh.isNull()) append(*mesh, blossom.getOneMesh(n)->getWorldMatrix() * t.getBlossomPlacements()[k]);
    }
  }
  batch->calculateVertexNormals();
  batch->createMeshDisplay(&renderer, false);
  return batch;
}

void TreeDrawnBatched(benchmark::State& state) {
  mode5();
  RefPtr<Mesh> batch = batchedTree(*application->getRenderer());
  RefPtr<SphereMapTexture> sphereMap = rmTexture.getSphereMapTexture("tronic2");
  treeFrames(state, [&](Renderer& renderer) {
    renderer.setRenderState(RenderStateId::lighting, RenderStateValue::off);
    renderer.setTexture(0, sphereMap.get());
    renderer.setObjectTransform(Matrix(), 0);
    batch->renderMeshDisplay();
  });
  state.counters["batchedTriangles"] = static_cast<double>(batch->triangles.getCount());
}
BENCHMARK(TreeDrawnBatched)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
