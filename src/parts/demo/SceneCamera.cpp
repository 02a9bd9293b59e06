/*
 * Turns a path number and a path time into an eye position, keeping no state. Numbers outside 1 to
 * 4 take path 0. The turn runs 1.5 times as fast as the height.
 */
#include "parts/demo/SceneCamera.h"

#include "foundation/MathFunctions.h"
#include "foundation/Vector.h"

Vector SceneCamera::circlingEye(int path, float u) {
  const float turn = 1.5f * u;
  switch (path) {
    case 1: return Vector(-1500.0f * fastSin(turn), 200.0f * fastSin(u), -1000.0f * fastCos(turn));
    case 2: return Vector(-400.0f * fastSin(-turn), -1000.0f, -1000.0f * fastCos(turn));
    case 3: return Vector(-1500.0f * fastSin(-turn), -200.0f * fastSin(u), -1000.0f * fastCos(turn));
    case 4: return Vector(-1500.0f * fastSin(turn), -200.0f * fastSin(u), -1500.0f * fastCos(turn));
    default: return Vector(-1000.0f * fastSin(turn), 200.0f * fastSin(u), -1000.0f * fastCos(turn));
  }
}
