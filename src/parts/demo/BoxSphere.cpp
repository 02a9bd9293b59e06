/*
 * Scatters boxes over a sphere around the origin and wraps them in a ready, active effect.
 */
#include "parts/demo/BoxSphere.h"

#include "effects/Effect35.h"
#include "foundation/MathFunctions.h"

RefPtr<Effect35> BoxSphere::createBoxes(Renderer* renderer, const char* textureName) {
  RefPtr<Effect35> boxes(new Effect35(renderer));
  boxes->init(textureName);
  boxes->setActive(true);
  addBoxes(*boxes);
  return boxes;
}

void BoxSphere::addBoxes(Effect35& boxes, int count, float radius, float halfSize) {
  for (int i = 0; i < count; ++i) {
    const float a = randomFloat() * kTwoPi;
    const float b = randomFloat() * kTwoPi;
    // The squares of the three factors add up to 1, so each centre lies at the radius: a = b = 0
    // gives (0, 1400, 0) by default.
    boxes.addBox(Vector(radius * fastSin(a) * fastCos(b), radius * fastCos(a) * fastCos(b), radius * fastSin(b)),
                 halfSize);
  }
}
