#pragma once
// RotationInterPolator: an axis with an angle, interpolated component by
// component (no spherical interpolation), the axis normalised afterwards.
#include "foundation/Quaternion.h"
#include "scene/ValueInterPolator.h"

class RotationInterPolator : public ValueInterPolator<Quaternion, 4> {
 public:
  using ValueInterPolator::ValueInterPolator;

  Quaternion getValue(float fraction);
  // Repairs the keys for linear interpolation (one hemisphere, unwrapped
  // angles, no arbitrary axis on a zero angle), then thins them.
  void removeUnusedKeys();

 private:
  void keepAxesInOneHemisphere();
  void unwrapAngles();
  void giveZeroAnglesTheNextAxis();
};
