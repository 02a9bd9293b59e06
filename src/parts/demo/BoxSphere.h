#pragma once
// BoxSphere: the sphere of boxes around the bubble and UFO scenes: boxes at
// random points of a sphere about the origin, each from two random angles
// drawn in turn, a = random * 2 pi and b = random * 2 pi, at
// (R sin a cos b, R cos a cos b, R sin b) (the table sine and the cosine).
#include "foundation/RefPtr.h"

class Effect35;
class Renderer;

class BoxSphere {
 public:
  static constexpr int kBoxes = 600;
  static constexpr float kRadius = 1400.0f;
  static constexpr float kHalfSize = 110.0f;

  // The boxes of a scene inside the sphere: an Effect35 textured
  // `textureName`, switched on, holding the sphere's boxes.
  static RefPtr<Effect35> createBoxes(Renderer* renderer, const char* textureName);
  static void addBoxes(Effect35& boxes, int count = kBoxes, float radius = kRadius, float halfSize = kHalfSize);
};
