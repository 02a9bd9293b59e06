/*
 * Pushes a point light's stored state to its PointLight in setAgain, after refreshing color and
 * location from linked interpolators; the location then passes through the parent node and the
 * light pass.
 */
#include "scene/OnePointLight.h"

#include "foundation/wFile.h"

OnePointLight::OnePointLight(const String& lightName, Renderer* owner)
    : OneLight(lightName, kPoint, owner), light(new PointLight(owner)) {}

Vector OnePointLight::getLocation() {
  animateLocation(locationInterPolator, location);
  return location;
}

Color OnePointLight::getColor() {
  animateColor(colorInterPolator, color);
  return color;
}

void OnePointLight::setAgain() {
  Color c = getColor();
  light->setColor(c);
  light->setSpecularColor(c);
  light->setIntensity(intensity / 2.0f);
  float linear = 0.0f, quadratic = 0.0f;
  // With attenuation (1, 2, 4) and radius 2 the renderer light gets 1, 2 / 2 = 1 and 4 / 2 / 2 =
  // 1; the constant term is not scaled.
  attenuationPerRadius(attenuation, radius, linear, quadratic);
  light->setAttenuation(attenuation.x, linear, quadratic);
  light->setPosition(placePoint(getLocation()));
  light->setEnabled(on);
}

void OnePointLight::serialize(wFile& file) {
  OneLight::serialize(file);
  location.serialize(file);
  attenuation.serialize(file);
  file.write(&intensity, 4);
  color.serialize(file);
  file.write(&radius, 4);
}

// Reads in the order serialize writes; setAgain must follow for the renderer light to change.
void OnePointLight::import(wFile& file) {
  OneLight::import(file);
  location.import(file);
  attenuation.import(file);
  file.read(&intensity, 4);
  color.import(file);
  file.read(&radius, 4);
}
