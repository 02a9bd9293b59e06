// The effect test part (mode 5) on the default data at 640 x 480, run by
// the application in-process as the player runs it, against named
// baselines in the same run:
//  - Mode5AllEffectsHeld: one frame of mode 5 with every effect key held at
//    once (both banks; the clock stepped by 1/60 s);
//  - Mode5NothingHeld: the same part with no key held (the object, the sky
//    box and the statistics);
//  - ClearAndPresent: the same device clearing and presenting an empty
//    frame, the floor of any frame.
// Counters: frames per second, triangles, draws and programs built per
// frame, and where the processor time of the frames goes (our code's share
// of the main thread, sampled; the main thread's share of the process, the
// rest being the rasteriser's worker threads).
//
// The memory of the part under key presses as a user makes them, scripted
// alike on every run: up to three effect keys held at once, each for 0.1 to
// 3 s, the keys of both banks chosen at random (the second bank's with
// Shift held around the press and the release), frames of 0.1 s:
//  - Mode5AfterKeyPresses/N: the process's memory once N presses have been
//    made in all (the rows run in turn on one application, each going on
//    with the script where the one before it stopped);
//  - Mode5BeforeAnyKey: the same figures after the part's first frames.
// Counters: VmRSS, the C heap in use, the pictures the system holds, and the
// device layer's generated programs built so far (a set-up met for the
// first time, or again after the device's cache of 64 let it go) and the
// time spent building them, all as totals of the process.
//
// The L-system tree's drawing, inside the same application:
//  - TreeDrawnByObjectRenders: the tree as it draws itself, regenerated with
//    its sway, 1331 renders of the blossom object and the prisms;
//  - TreeDrawnBatched: the same triangles (the prisms and 1331 blossom
//    copies) as one static mesh drawn with one call.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "FrameProfile.h"
#include "effects/Effect3.h"
#include "foundation/System.h"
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
  // Above 0, the frame's own programs do not fit the device's cache.
  state.counters["programsBuilt/frame"] = static_cast<double>(d3d8GetStatistics().programsBuilt) / frames;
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

// --- Memory under key presses ----------------------------------------------

void memoryCounters(benchmark::State& state) {
  const struct mallinfo2 heap = mallinfo2();
  state.counters["residentMiB"] = memoryMiB("VmRSS");
  state.counters["heapInUseMiB"] = static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
  state.counters["picturesMiB"] = static_cast<double>(memHeld(HeldMemory::pictures)) / (1024.0 * 1024.0);
  state.counters["programsBuilt"] = static_cast<double>(d3d8GetStatistics().programsBuilt);
  state.counters["programBuildSeconds"] = static_cast<double>(d3d8GetStatistics().programBuildNanoseconds) * 1e-9;
}

// The scripted user: presses, holds and releases effect keys.
class KeyScript {
 public:
  int presses() const { return made; }
  // One frame of the script: releases the keys whose time is up, presses
  // new ones up to three, then draws the frame.
  void step() {
    now += kFrame;
    for (size_t i = 0; i < held.size();) {
      if (held[i].until > now) {
        ++i;
        continue;
      }
      send(held[i].key, true);
      held.erase(held.begin() + static_cast<long>(i));
    }
    while (held.size() < 3 && chance(random) < 0.5) press();
    mode5().frame(kFrame);
  }

 private:
  static constexpr double kFrame = 0.1;
  struct Key {
    int32_t letter;
    bool secondBank;
    bool operator==(const Key& other) const { return letter == other.letter && secondBank == other.secondBank; }
  };
  struct Held {
    Key key;
    double until;
  };

  void press() {
    Key key = randomKey();
    while (std::any_of(held.begin(), held.end(), [&](const Held& h) { return h.key == key; })) key = randomKey();
    send(key, false);
    held.push_back(Held{key, now + 0.1 + 2.9 * chance(random)});
    ++made;
  }
  Key randomKey() {
    // The first bank's effect letters 'B' to 'Y' less 'V' (the font), and
    // the second bank's 'A' to 'O'.
    const int first = 'Y' - 'B', second = EffectTestPart::kSecondBankLast - EffectTestPart::kSecondBankFirst + 1;
    const int n = std::uniform_int_distribution<int>(0, first + second - 1)(random);
    if (n >= first) return Key{EffectTestPart::kSecondBankFirst + (n - first), true};
    const int32_t letter = 'B' + n;
    return Key{letter >= 'V' ? letter + 1 : letter, false};
  }
  static void send(const Key& key, bool released) {
    EffectTestPart& p = part();
    if (key.secondBank) p.key(EffectTestPart::kShiftKey, false);
    p.key(key.letter, released);
    if (key.secondBank) p.key(EffectTestPart::kShiftKey, true);
  }

  std::mt19937 random{4711};
  std::uniform_real_distribution<double> chance{0.0, 1.0};
  std::vector<Held> held;
  double now = 0.0;
  int made = 0;
};

KeyScript& keyScript() {
  static KeyScript script;
  return script;
}

void Mode5BeforeAnyKey(benchmark::State& state) {
  mode5();
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) frame();
  }
  memoryCounters(state);
}
BENCHMARK(Mode5BeforeAnyKey)->Iterations(1)->Unit(benchmark::kSecond);

void Mode5AfterKeyPresses(benchmark::State& state) {
  mode5();
  KeyScript& script = keyScript();
  for (auto _ : state) {
    while (script.presses() < state.range(0)) script.step();
  }
  memoryCounters(state);
}
BENCHMARK(Mode5AfterKeyPresses)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Iterations(1)->Unit(benchmark::kSecond);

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
