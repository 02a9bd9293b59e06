#pragma once
// The key search shared by the interpolators. It starts where the previous
// search succeeded, so consecutive frames find their segment at once; the
// last key holds its value up to the fraction 1.
#include <cstdint>

#include "foundation/Array.h"

struct KeySegment {
  bool found = false;
  int32_t startKey = 0;  // k0
  int32_t endKey = 0;    // k1 (equal to k0 on the last key's segment)
  float u = 0.0f;        // the fraction inside the segment
};

// Searches the first `keyCount` keys for the segment holding `fraction`
// (taken through signedFraction first). `lastSegment` is where the previous
// search ended; it is updated on success.
KeySegment findKeySegment(const Array<float>& keys, int32_t keyCount, int32_t& lastSegment, float fraction);
