/*
 * Blends linearly between two neighboring keys and reports how many keys a thinning dropped.
 */
#include "scene/PositionInterPolator.h"

#include "foundation/Diagnostics.h"

Vector PositionInterPolator::getValue(float fraction) {
  if (usableKeys() == 0) return Vector(0, 0, 0);
  KeySegment s = search(fraction);
  // Without a matching segment the last usable key's value stands.
  if (!s.found) return keyValues[usableKeys() - 1];
  const Vector& a = keyValues[s.startKey];
  const Vector& b = keyValues[s.endKey];
  // From 2 to 6 with u at 0.25, a component becomes 2 + 4 * 0.25 = 3.
  return Vector(a.x + (b.x - a.x) * s.u, a.y + (b.y - a.y) * s.u, a.z + (b.z - a.z) * s.u);
}

void PositionInterPolator::removeUnusedKeys() {
  if (keyValues.getCount() == 0) return;
  int32_t dropped = thinKeys();
  trace(String("Removed:") + String(dropped) + " unused position keys");
}
