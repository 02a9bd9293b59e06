#pragma once
// Effect19: a firework-like burst of 700 particles: orange sparks that glow
// additively and larger white puffs subtracted from the picture, thrown up
// and out from one point, falling and fading together. When all have faded
// (after about 1.95 s of simulation) the next main-pass drawing starts a new
// burst at a random point near the origin. The particles step at a fixed
// 100 steps per second with the remainder carried. Drawn in passes 1 and 16.
#include "effects/Effect.h"
#include "effects/Particles.h"
#include "foundation/Array.h"
#include "foundation/Color.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"

// One particle's motion: position relative to the burst point, colour,
// material (0 spark, 1 puff), half side, rotation, age in seconds, and
// velocity and acceleration per step.
class ParticleState : public Object {
 public:
  Vector position{0, 0, 0};
  Color colour{0, 0, 0, 1};
  int material = 0;
  float size = 0.0f;
  float rotation = 0.0f;
  double age = 0.0;
  Vector velocity{0, 0, 0};
  Vector acceleration{0, 0, 0};
  bool dead = false;
};

class Effect19 : public Effect {
 public:
  static constexpr int kParticles = 700;
  static constexpr double kRate = 100.0;

  explicit Effect19(Renderer* effectRenderer) : Effect(effectRenderer) {}

  void init();
  void spawnBurst(const Vector& position);
  void resetStates();
  void copyToParticles();
  // One 0.01 s step of a state: from its second step on it moves, speeds
  // up and fades (red, green and blue times 0.98), and dies below 0.02.
  static void stepState(ParticleState& state);

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  // A particle material showing `texture`, unlit and one-sided, blended
  // ONE, ONE with the given operation (added, or subtracted from the frame).
  static void setGlowMaterial(Material& material, const char* texture, int blendOperation);

  bool isAllDead() const { return allDead; }
  const ParticleState& getState(int i) const { return states[i]; }
  const Matrix& getBurstTransform() const { return burstTransform; }
  Particles* getParticles() { return particles.get(); }
  int getBurstCount() const { return bursts; }

 private:
  RefPtr<Particles> particles;
  CarriedStepClock simulationClock;
  bool allDead = false;
  Array<ParticleState> states;
  Matrix burstTransform;
  int bursts = 0;
};
