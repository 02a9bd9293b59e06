#pragma once
// Effect22: a column of bubbles rising from the origin. A pool of 700
// particle slots textured "Bubble" and added onto the frame; at each of the
// fixed 100 steps a second a new bubble starts with a chance of one in
// five in the first free slot (none when all are busy), rises with its own
// speed and upward acceleration, wobbles sideways on three sine curves and
// frees its slot after 7 seconds. A free slot is drawn as a quad of size 0,
// so the particle count stays and the display is rewritten in place.
// Drawn in passes 1 and 16.
#include "effects/Effect.h"
#include "effects/Effect19.h"
#include "effects/Particles.h"
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"

// A bubble: the fields of a burst particle's state; dead is a free slot.
class BubbleState : public ParticleState {};

class Effect22 : public Effect {
 public:
  static constexpr int kSlots = 700;
  static constexpr double kRate = 100.0;
  static constexpr double kLifetime = 7.0;

  explicit Effect22(Renderer* effectRenderer) : Effect(effectRenderer) {}

  void init();
  void resetStates();
  void spawnBubble(const Vector& position);
  static Vector wobblePosition(const BubbleState& state);
  void copyToParticles();

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  int getLiveCount() const;
  const BubbleState& getState(int i) const { return states[i]; }
  Particles* getParticles() { return particles.get(); }

 private:
  static void stepState(BubbleState& state);

  RefPtr<Particles> particles;
  CarriedStepClock simulationClock;
  Array<BubbleState> states;
};
