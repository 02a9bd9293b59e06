/*
 * Walks the segments round from the last hit until one holds the fraction, and gives the position
 * inside it.
 */
#include "scene/KeySearch.h"

#include "foundation/MathFunctions.h"

KeySegment findKeySegment(const Array<float>& keys, int32_t keyCount, int32_t& lastSegment, float fraction) {
  KeySegment segment;
  int32_t n = keyCount;
  if (n <= 0) return segment;
  float f = signedFraction(fraction);
  lastSegment = ((lastSegment % n) + n) % n;
  for (int32_t i = 0; i <= n; ++i) {
    int32_t d = i + lastSegment;
    int32_t k0 = d % n;
    int32_t k1 = (d + 1) % n;
    float t0 = keys[k0];
    float t1 = keys[k1];
    // With keys 0 and 0.5 and f = 0.75, d is 1, so t1 becomes 1 and u is 0.25 / 0.5 = 0.5.
    if (d == n - 1) {
      t1 = 1.0f;
      k1 = k0;
    }
    if (t0 <= f && f < t1) {
      segment.found = true;
      segment.startKey = k0;
      segment.endKey = k1;
      segment.u = (f - t0) / (t1 - t0);
      lastSegment = d;
      return segment;
    }
  }
  return segment;
}
