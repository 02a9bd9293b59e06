#pragma once
// Effect25: a tuft of 140 flexible strands (7 rings of 20) growing in all
// directions from one wandering root point. Each strand is a chain of 20
// points 9 units apart; every simulation step moves the root, turns the
// tuft, and pulls each following point along behind the one before it
// (the chain-following rule), so the strands trail and bend like hair.
// They are drawn as camera-facing ribbons textured with the sphere-mapped
// picture "spikes".
//
// The simulation steps at a fixed 1/60 s with the remainder dropped, on one
// clock shared by the whole class; the ribbons are rebuilt at most once a
// frame, by the first render after a step. Drawn in passes 1 and 16.
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/SphereMapTexture.h"
#include "scene/Mesh.h"

class SpikeStrand : public Object {
 public:
  Array<Vector> points;
};

class Effect25 : public Effect {
 public:
  explicit Effect25(Renderer* effectRenderer) : Effect(effectRenderer) {}

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  void init();
  void setTransform(const Matrix& m) { objectMatrix = m; }

  Mesh* getMesh() { return mesh.get(); }
  int getStrandCount() const { return strands.getCount(); }
  const Vector& getPoint(int strand, int k) const { return strands[strand].points[k]; }
  int getStepCount() const { return stepCount; }
  // Forgets the class's step clock (each test starts from a fresh one).
  static void resetStepClock() { stepClock.reset(); }

  static constexpr double kStep = 1.0 / 60.0;

 private:
  void step();
  void buildTriangles();
  void buildRibbons();

  RefPtr<Mesh> mesh;
  RefPtr<SphereMapTexture> texture;
  Array<SpikeStrand> strands;
  float segmentLength = 9.0f;
  int pointsPerStrand = 20;
  int strandsPerRing = 20;
  int rings = 7;
  float followFactor = 0.7f;
  Vector halfWidth{0.0f, 0.0f, 0.0f};
  bool redraw = false;
  Matrix objectMatrix;
  int stepCount = 0;

  static DroppedStepClock stepClock;
};
