#pragma once
// Effect37: 1000 glowing line strands whose roots wander over a sphere of
// radius 500, each on its own smooth path given by the strand number and
// the time; every strand is a chain of 16 points pulled along behind its
// root, blended additively like the strands of Effect36. The effect's time
// runs at two thirds of real time.
//
// Drawn in the main passes and in every pass with the glow bit; the strands
// step once per pass 1 and draw in pass 1 and in every pass with bit 16, so
// a plain glow pass draws nothing.
#include "effects/Effect.h"
#include "effects/LineStrands.h"
#include "foundation/Array.h"
#include "foundation/Matrix.h"

class SphereStrandSet : public LineStrands {
 public:
  static constexpr float kFollowFactor = 0.75f;
  static constexpr float kSegmentLength = 20.0f;
  static constexpr float kRadius = 500.0f;

  SphereStrandSet(Renderer* owner, int strands, int segments);

  void setTime(float t) { time = t; }
  // The root of strand r at the set's time.
  Vector rootPoint(int r) const;
  void render(Renderable* requester, int passFlags);
  // One step: every root moves to its place at the set's time and the chains
  // follow (in the effect's own space).
  void update();

 private:
  float time = 0.0f;
};

class Effect37 : public Effect {
 public:
  static constexpr int kStrands = 1000;
  static constexpr int kSegments = 15;

  explicit Effect37(Renderer* renderer);

  void init();
  void setTransform(const Matrix& m) { objectMatrix = m; }

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override { advance(dt / 1.5); }

  SphereStrandSet* getStrandSet(int i) { return strandSets[i].get(); }
  int getStrandSetCount() const { return strandSets.getCount(); }

 private:
  Array<RefPtr<SphereStrandSet>> strandSets;
  Matrix objectMatrix;
};
