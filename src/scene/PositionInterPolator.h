#pragma once
// PositionInterPolator: a vector value interpolated linearly between keys.
#include "foundation/Vector.h"
#include "scene/ValueInterPolator.h"

class PositionInterPolator : public ValueInterPolator<Vector, 3> {
 public:
  using ValueInterPolator::ValueInterPolator;

  // Uses the timer's fraction when a timer is set, else `fraction`.
  Vector getValue(float fraction);
  void removeUnusedKeys();
};
