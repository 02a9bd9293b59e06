// The metaballs' polygonisation, one frame of ten moving balls on the
// 30 x 30 x 30 grid, against a named baseline in the same run:
//  - MetaballSurfaceFollowing: the effect's own polygoniser (walk to the
//    surface from each ball, follow it cell to cell, each grid point's field
//    evaluated once, each vertex made once and shared through the edge
//    caches);
//  - FullGridWithoutCaches: the same grid, field and tables swept cell by
//    cell over all 27,000 cells, every corner's field evaluated for every
//    cell that has it and every vertex made again by every cell that uses
//    its edge (the textbook marching cubes; its buffers are reserved once,
//    so neither side allocates while it runs).
// Counters: vertices, triangles and field evaluations per frame, and (in a
// build without the address sanitizer) the heap allocations per frame.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/Effect9.h"
#include "foundation/MathFunctions.h"

#if !defined(__SANITIZE_ADDRESS__)
// Every heap block of the run passes here, so a benchmark can count the
// allocations of its frames.
namespace {
uint64_t allocationCount = 0;
}
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size) {
  ++allocationCount;
  return __libc_malloc(size);
}
#define ZD_COUNTS_ALLOCATIONS 1
#endif

namespace {

constexpr double kFrame = 1.0 / 60.0;

uint64_t allocationsSoFar() {
#if defined(ZD_COUNTS_ALLOCATIONS)
  return allocationCount;
#else
  return 0;
#endif
}

void reportAllocations(benchmark::State& state, uint64_t before) {
#if defined(ZD_COUNTS_ALLOCATIONS)
  state.counters["allocs/frame"] =
      static_cast<double>(allocationsSoFar() - before) / static_cast<double>(state.iterations());
#else
  (void)state;
  (void)before;
#endif
}

// Ten balls on their paths, the effect's own grid.
void setUpBalls(Effect9& effect) {
  seedRandom(99);
  effect.setUpGrid();
  effect.createBalls(10);
}

void MetaballSurfaceFollowing(benchmark::State& state) {
  Effect9 effect(nullptr);
  setUpBalls(effect);
  for (int warm = 0; warm < 120; ++warm) {  // the mesh arrays reach their size
    effect.update(kFrame);
    effect.polygonize();
  }
  double vertices = 0, triangles = 0, evaluated = 0;
  const uint64_t before = allocationsSoFar();
  for (auto _ : state) {
    effect.update(kFrame);
    effect.polygonize();
    vertices += effect.getVertexCount();
    triangles += effect.getMesh()->triangles.getCount();
  }
  reportAllocations(state, before);
  evaluated = effect.countEvaluatedPoints();
  const double frames = static_cast<double>(state.iterations());
  state.counters["vertices"] = vertices / frames;
  state.counters["triangles"] = triangles / frames;
  state.counters["evaluations(last)"] = evaluated;
}
BENCHMARK(MetaballSurfaceFollowing)->Unit(benchmark::kMicrosecond);

// The textbook sweep over the same field.
class FullGrid {
 public:
  explicit FullGrid(Effect9& source) : effect(source) {
    positions.reserve(3 * Effect9::kPointCount);
    normals.reserve(3 * Effect9::kPointCount);
    colours.reserve(3 * Effect9::kPointCount);
    indices.reserve(3 * 5 * Effect9::kCellCount);
  }

  void polygonize() {
    positions.clear();
    normals.clear();
    colours.clear();
    indices.clear();
    evaluations = 0;
    for (int z = 0; z < Effect9::kCells; ++z) {
      for (int y = 0; y < Effect9::kCells; ++y) {
        for (int x = 0; x < Effect9::kCells; ++x) cell(x, y, z);
      }
    }
  }

  std::vector<Vector> positions;
  std::vector<Vector> normals;
  std::vector<Color> colours;
  std::vector<int> indices;
  int evaluations = 0;

 private:
  static constexpr float kStep = 800.0f / Effect9::kCells;
  static constexpr float kFieldPerGrid = 4.0f / 800.0f;

  // The field and blended colour at a grid point, as the effect computes them.
  float field(int i, int j, int k, Color& colour) {
    ++evaluations;
    colour.set(0, 0, 0, 1);
    if (i <= 0 || j <= 0 || k <= 0 || i >= Effect9::kCells || j >= Effect9::kCells || k >= Effect9::kCells) {
      return 0.0f;
    }
    const float px = i * kStep * kFieldPerGrid, py = j * kStep * kFieldPerGrid, pz = k * kStep * kFieldPerGrid;
    const float iso = effect.getIsoLevel();
    float total = 0.0f;
    for (int n = effect.getBallCount() - 1; n >= 0; --n) {
      const Metaball& ball = *effect.getBall(n);
      const float dx = ball.fieldPosition.x - px, dy = ball.fieldPosition.y - py, dz = ball.fieldPosition.z - pz;
      float d2 = dx * dx + dy * dy + dz * dz;
      if (d2 < 0.0001f) d2 = 0.0001f;
      const float f = ball.strength / d2;
      float w = f >= iso ? 1.0f : f / iso;
      if (w < 0.0f) w = 0.0f;
      colour.set(ball.color.r * w + colour.r * (1 - w), ball.color.g * w + colour.g * (1 - w),
                 ball.color.b * w + colour.b * (1 - w), 1.0f);
      total += f;
    }
    colour.clamp();
    return total;
  }

  Vector normalAt(const Vector& q) const {
    const float px = q.x * kFieldPerGrid, py = q.y * kFieldPerGrid, pz = q.z * kFieldPerGrid;
    Vector n(0, 0, 0);
    for (int i = effect.getBallCount() - 1; i >= 0; --i) {
      const Metaball& ball = *effect.getBall(i);
      const float dx = px - ball.fieldPosition.x, dy = py - ball.fieldPosition.y, dz = pz - ball.fieldPosition.z;
      float d2 = dx * dx + dy * dy + dz * dz;
      if (d2 < 0.0001f) d2 = 0.0001f;
      const float s = 2.0f * ball.strength / (d2 * d2);
      n.x += dx * s;
      n.y += dy * s;
      n.z += dz * s;
    }
    n.normalize();
    return n;
  }

  void cell(int x, int y, int z) {
    float values[8];
    Color corners[8];
    int cubeIndex = 0;
    for (int c = 0; c < 8; ++c) {
      values[c] = field(x + Effect9::cornerOffset(c, 0), y + Effect9::cornerOffset(c, 1),
                        z + Effect9::cornerOffset(c, 2), corners[c]);
      if (values[c] > effect.getIsoLevel()) cubeIndex |= 1 << c;
    }
    for (const signed char* row = Effect9::triangleRow(cubeIndex); *row != -1; ++row) {
      const int c0 = Effect9::edgeCorner(*row, 0), c1 = Effect9::edgeCorner(*row, 1);
      const float t = (effect.getIsoLevel() - values[c0]) / (values[c1] - values[c0]);
      Vector q;
      float* axis = &q.x;
      for (int a = 0; a < 3; ++a) {
        const float from = static_cast<float>(Effect9::cornerOffset(c0, a));
        const float to = static_cast<float>(Effect9::cornerOffset(c1, a));
        axis[a] = (from + (to - from) * t) * kStep + (a == 0 ? x : (a == 1 ? y : z)) * kStep;
      }
      indices.push_back(static_cast<int>(positions.size()));
      colours.emplace_back(corners[c0].r * (1 - t) + corners[c1].r * t, corners[c0].g * (1 - t) + corners[c1].g * t,
                           corners[c0].b * (1 - t) + corners[c1].b * t, 1.0f);
      normals.push_back(normalAt(q));
      positions.emplace_back(q.x - 400.0f, q.y - 400.0f, q.z - 400.0f);
    }
  }

  Effect9& effect;
};

void FullGridWithoutCaches(benchmark::State& state) {
  Effect9 effect(nullptr);
  setUpBalls(effect);
  FullGrid grid(effect);
  for (int warm = 0; warm < 120; ++warm) effect.update(kFrame);
  grid.polygonize();
  double vertices = 0, triangles = 0;
  const uint64_t before = allocationsSoFar();
  for (auto _ : state) {
    effect.update(kFrame);
    grid.polygonize();
    vertices += static_cast<double>(grid.positions.size());
    triangles += static_cast<double>(grid.indices.size()) / 3.0;
  }
  reportAllocations(state, before);
  const double frames = static_cast<double>(state.iterations());
  state.counters["vertices"] = vertices / frames;
  state.counters["triangles"] = triangles / frames;
  state.counters["evaluations(last)"] = grid.evaluations;
}
BENCHMARK(FullGridWithoutCaches)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
