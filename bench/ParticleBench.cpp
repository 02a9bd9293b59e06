// The particle system of the particle viewer, against a named baseline in
// the same run:
//  - ParticlesUpdateAndSort: one frame's particle work of the particle
//    viewer: 2000 particles given their place, colour and size, the quads
//    rebuilt and rewritten into the display in place, queued by depth and
//    drawn back to front (the renderer's bucket sort) on the device layer;
//  - StdSortOfTheKeys: a plain std::sort of the same 4000 triangle depth
//    keys with their indices, the floor of any depth-sorted draw.
// Headless on llvmpipe, 64 x 64.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "effects/Particles.h"
#include "foundation/MathFunctions.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "rendering/RenderStateIds.h"
#include "rendering/Renderer.h"
#include "support/HeadlessRenderer.h"

namespace {

constexpr int kParticles = 2000;
constexpr float kBound = 500.0f;

Renderer& benchRenderer() {
  static std::unique_ptr<Renderer> renderer = startHeadlessRenderer(64, thirtyTwoBitFormat());
  return *renderer;
}

// The viewer's particles: the cube of +-500, speeds of 3 to 33 along -x,
// half of them added and half taken away, 1500 units in front of the camera.
struct ParticleField {
  explicit ParticleField(Renderer& renderer) : particles(new Particles(&renderer)) {
    seedRandom(7);
    particles->addMaterials(2);
    for (int m = 0; m < 2; ++m) {
      Material& material = particles->getMaterial(m);
      material.unbindTexture = true;
      material.twoSided = false;
      material.srcBlend = RenderStateValue::blendOne;
      material.destBlend = RenderStateValue::blendOne;
      material.blendOperation = m == 0 ? RenderStateValue::blendAdd : RenderStateValue::blendReverseSubtract;
    }
    particles->addParticles(kParticles);
    for (int i = 0; i < kParticles; ++i) {
      positions.emplace_back((randomFloat() - 0.5f) * 1000.0f, (randomFloat() - 0.5f) * 1000.0f,
                             (randomFloat() - 0.5f) * 1000.0f);
      speeds.push_back((randomFloat() + 0.1f) * 30.0f);
      kinds.push_back(randomInt(2));
    }
  }

  void move() {
    for (int i = 0; i < kParticles; ++i) {
      Particle& p = particles->getParticle(i);
      p.color.set(1, 1, 1, 1);
      p.size = 10.0f;
      p.position = positions[i];
      p.rotation = 0.0f;
      p.material = kinds[i];
      positions[i].x -= speeds[i];
      if (positions[i].x < -kBound) positions[i].x = kBound;
    }
  }

  RefPtr<Particles> particles;
  std::vector<Vector> positions;
  std::vector<float> speeds;
  std::vector<int> kinds;
};

void viewFromFront(Renderer& renderer) {
  renderer.setFrustum(Frustum(-0.6f, -0.6f, 0.6f, 0.6f, 1.0f, 7000.0f, false));
  Matrix camera;
  camera.setPosition(0, 0, -1500);
  renderer.setCameraMatrix(camera);
}

void ParticlesUpdateAndSort(benchmark::State& state) {
  Renderer& renderer = benchRenderer();
  viewFromFront(renderer);
  ParticleField field(renderer);
  auto frame = [&] {
    renderer.beginScene();
    renderer.clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    field.move();
    renderer.setObjectTransform(Matrix(), 0);
    field.particles->render();
    renderer.endScene();
    renderer.present();
  };
  // The first frames build the device's programs and the display: not timed.
  for (int i = 0; i < 3; ++i) frame();
  const int displaysBefore = field.particles->getDisplayCreationCount();
  d3d8ResetStatistics();
  for (auto _ : state) frame();
  state.counters["triangles"] = 2.0 * kParticles;
  // One draw for every run of triangles of one material in depth order: the
  // two materials interleave, so about one draw per particle.
  state.counters["draws/frame"] =
      static_cast<double>(d3d8GetStatistics().drawCalls) / static_cast<double>(state.iterations());
  // 0 when every timed frame rewrote the display in place.
  state.counters["displaysMade"] = field.particles->getDisplayCreationCount() - displaysBefore;
}
BENCHMARK(ParticlesUpdateAndSort)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void StdSortOfTheKeys(benchmark::State& state) {
  Renderer& renderer = benchRenderer();
  viewFromFront(renderer);
  ParticleField field(renderer);
  // Each quad's two triangles at the particle's view depth.
  std::vector<std::pair<float, int>> keys;
  for (int i = 0; i < kParticles; ++i) {
    const float depth = field.positions[i].z + 1500.0f;
    keys.emplace_back(depth, 2 * i);
    keys.emplace_back(depth, 2 * i + 1);
  }
  std::vector<std::pair<float, int>> sorted;
  for (auto _ : state) {
    sorted = keys;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    benchmark::DoNotOptimize(sorted.data());
  }
  state.counters["triangles"] = 2.0 * kParticles;
}
BENCHMARK(StdSortOfTheKeys)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
