#pragma once
// Effect15: a square sheet of water, 1000 x 1000 units, rippled by the
// two-buffer wave algorithm (each new height is half the sum of the four
// neighbours minus the height two steps back, damped) on a wave field four
// times finer than the drawn 50 x 50 grid, with random drops, drawn as
// chrome: the cube texture of "chrome1" on the displaced grid, addressed by
// the recomputed normals.
//
// The waves step at a fixed 1/60 s with the remainder dropped, on one clock
// shared by the whole class. One instance can be drawn several times a
// frame, placed by setTransform before each render. Drawn in passes 1 and
// 16 and in any pass with the reflection bit (cube-map faces).
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/CubeTexture.h"
#include "scene/Mesh.h"

class Effect15 : public Effect {
 public:
  explicit Effect15(Renderer* effectRenderer) : Effect(effectRenderer) {}

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  void init(Vector origin);
  void setTransform(const Matrix& m) { transform = m; }

  Mesh* getMesh() { return surface.get(); }
  int getStepCount() const { return stepCount; }
  // Wave cell (x, z) of buffer b (0 or 1); buffer stepCount & 1 is the newest.
  float& waveHeight(int b, int x, int z) { return waveHeights[(b * waveDepth + z) * waveWidth + x]; }
  int getWaveWidth() const { return waveWidth; }
  void stepWaves();
  void addDrop(const Vector& point, float radius);
  // Forgets the class's step clock (each test starts from a fresh one).
  static void resetStepClock() { stepClock.reset(); }

  static constexpr double kStep = static_cast<double>(1.0f / 60.0f);  // as a float: 0.016666668
  static constexpr float kDropChance = 0.03f;
  static constexpr float kDropRadius = 25.0f;

 private:
  void rebuildSurface();

  RefPtr<Mesh> surface;
  RefPtr<CubeTexture> environment;
  float halfSizeX = 500.0f;
  float halfSizeZ = 500.0f;
  int cellsX = 50;
  int cellsZ = 50;
  int subdivX = 4;
  int subdivZ = 4;
  Vector position;
  Array<float> waveHeights;
  int waveWidth = 204;
  int waveDepth = 204;
  int stepCount = 0;
  bool surfaceDirty = true;
  Matrix transform;

  static DroppedStepClock stepClock;
};
