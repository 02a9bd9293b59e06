#include "scene/OneLight.h"

#include "foundation/Diagnostics.h"
#include "foundation/MathFunctions.h"
#include "foundation/wFile.h"
#include "foundation/Color.h"
#include "scene/OneMesh.h"
#include "scene/PositionInterPolator.h"
#include "scene/RotationInterPolator.h"

Matrix lightMatrix;

void OneLight::setAgain() { trace("OneLight::setAgain - called but not implemented"); }

Vector OneLight::placePoint(Vector p) {
  if (parent != nullptr) p.transformCoord(parent->getWorldMatrix());
  p.transformCoord(lightMatrix);
  return p;
}

Vector OneLight::placeDirection(Vector d) {
  if (parent != nullptr) d.transformNormal(parent->getWorldMatrix());
  d.transformNormal(lightMatrix);
  return d;
}

void OneLight::serialize(wFile& file) {
  name.serialize(file);
  file.write(&type, 4);
  writeFlag(file, on);
}

void OneLight::import(wFile& file) {
  name.import(file);
  file.read(&type, 4);
  on = readFlag(file);
}

void OneLight::animateColor(PositionInterPolator* interpolator, Color& color) {
  if (interpolator == nullptr) return;
  Vector v = interpolator->getValue(0);
  color.set(v.x, v.y, v.z, 1.0f);
}

void OneLight::animateLocation(PositionInterPolator* interpolator, Vector& location) {
  if (interpolator != nullptr) location = interpolator->getValue(0);
}

void OneLight::animateDirection(RotationInterPolator* interpolator, Vector& direction) {
  if (interpolator != nullptr) direction = interpolator->getValue(0).getAxis();
}

// A radius of 0 (a damaged or hand-made file) is not divided by: a term of 0
// stays 0 and any other becomes infinite, so the light reaches no distance
// and no term is NaN (0 / 0), which would light everything fully.
void OneLight::attenuationPerRadius(const Vector& attenuation, float radius, float& linear, float& quadratic) {
  auto perRadius = [radius](float term) { return term == 0.0f ? 0.0f : ieeeQuotient(term, radius); };
  linear = perRadius(attenuation.y);
  quadratic = perRadius(perRadius(attenuation.z));
}
