/*
 * Blends axis-and-angle keys linearly and prepares keys for it. removeUnusedKeys runs the repairs
 * in a needed order: the hemisphere step can negate angles, so it comes before the unwrapping.
 * Thinning comes last, on the repaired keys.
 */
#include "scene/RotationInterPolator.h"

#include "foundation/Diagnostics.h"

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPiRotation = 6.2831855f;
}  // namespace

Quaternion RotationInterPolator::getValue(float fraction) {
  if (usableKeys() == 0) return Quaternion(0, 0, 0, 0);
  KeySegment s = search(fraction);
  // When search finds no segment, the last usable key stands.
  if (!s.found) return keyValues[usableKeys() - 1];
  const Quaternion& a = keyValues[s.startKey];
  const Quaternion& b = keyValues[s.endKey];
  Quaternion q(a.x + (b.x - a.x) * s.u, a.y + (b.y - a.y) * s.u, a.z + (b.z - a.z) * s.u, a.w + (b.w - a.w) * s.u);
  q.normalizeAxis();
  return q;
}

void RotationInterPolator::keepAxesInOneHemisphere() {
  for (int32_t i = 1; i < keyValues.getCount(); ++i) {
    Vector a = keyValues[i - 1].getAxis();
    Vector b = keyValues[i].getAxis();
    Vector negated(-b.x, -b.y, -b.z);
    if ((negated - a).length() < (b - a).length()) {
      // Negating axis and angle together leaves the rotation unchanged.
      Quaternion& k = keyValues[i];
      k.set(-k.x, -k.y, -k.z, -k.w);
    }
  }
}

// Angles 6.0 and 0.2 differ by -5.8, so the second becomes about 6.48 and the blend takes the
// short way. Needs at least one key, which removeUnusedKeys ensures.
void RotationInterPolator::unwrapAngles() {
  int32_t n = keyValues.getCount();
  Array<float> original;
  original.setCount(n);
  for (int32_t i = 0; i < n; ++i) original[i] = keyValues[i].w;
  float total = 0.0f;
  for (int32_t i = 1; i < n; ++i) {
    keyValues[i - 1].w += total;
    // Taken from the copy, because keyValues[i - 1] has just been shifted.
    float delta = original[i] - original[i - 1];
    if (delta > kPi) total -= kTwoPiRotation;
    if (delta < -kPi) total += kTwoPiRotation;
  }
  keyValues[n - 1].w += total;
}

void RotationInterPolator::giveZeroAnglesTheNextAxis() {
  for (int32_t i = 1; i < keyValues.getCount(); ++i) {
    Quaternion& previous = keyValues[i - 1];
    if (previous.w < 1e-7f) {
      const Quaternion& next = keyValues[i];
      previous.set(next.x, next.y, next.z, previous.w);
    }
  }
}

void RotationInterPolator::removeUnusedKeys() {
  if (keyValues.getCount() == 0) return;
  keepAxesInOneHemisphere();
  unwrapAngles();
  giveZeroAnglesTheNextAxis();
  int32_t dropped = thinKeys();
  trace(String("Removed:") + String(dropped) + " unused rotation keys");
}
