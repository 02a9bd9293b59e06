#include "effects/PathFrame.h"

#include "foundation/Matrix.h"
#include "foundation/Vector.h"

namespace {
// Directions within this of the up vector count as parallel to it.
constexpr float kParallel = 1e-6f;
}  // namespace

Matrix PathFrame::lookingAt(const Vector& from, const Vector& to) {
  Matrix frame;
  Vector direction = to - from;
  float length = direction.length();
  if (!(length > kSamePoint)) {
    frame.setPosition(from);
    return frame;
  }
  direction.scale(1.0f / length);
  float across = direction.x * direction.x + direction.z * direction.z;
  Vector up = across > kParallel ? Vector(0.0f, 1.0f, 0.0f) : Vector(0.0f, 0.0f, 1.0f);
  frame.setLookAt(from, to, up);
  return frame;
}
