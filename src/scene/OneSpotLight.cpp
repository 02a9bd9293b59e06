/*
 * Feeds a SpotLight from the stored fields: setAgain refreshes color, direction and location from
 * linked interpolators, moves the latter two with the parent node and the light pass, and rescales
 * the fall-off to the radius.
 */
#include "scene/OneSpotLight.h"

#include "foundation/wFile.h"

OneSpotLight::OneSpotLight(const String& lightName, Renderer* owner)
    : OneLight(lightName, kSpot, owner), light(new SpotLight(owner)) {}

Color OneSpotLight::getColor() {
  animateColor(colorInterPolator, color);
  return color;
}

Vector OneSpotLight::getLocation() {
  animateLocation(locationInterPolator, location);
  return location;
}

Vector OneSpotLight::getDirection() {
  animateDirection(directionInterPolator, direction);
  return direction;
}

void OneSpotLight::setAgain() {
  Color c = getColor();
  light->setColor(c);
  light->setSpecularColor(c);
  // Passed on in full, unlike the directional and point lights, which halve it.
  light->setIntensity(intensity);
  light->setDirection(placeDirection(getDirection()));
  light->setPosition(placePoint(getLocation()));
  float linear = 0.0f, quadratic = 0.0f;
  // Attenuation (1, 3, 8) with radius 2 gives a linear term of 1.5 and a quadratic term of 2.
  attenuationPerRadius(attenuation, radius, linear, quadratic);
  light->setAttenuation(attenuation.x, linear, quadratic);
  light->setInnerAngle(beamWidth);
  light->setOuterAngle(cutOffAngle);
  light->setEnabled(on);
}

void OneSpotLight::serialize(wFile& file) {
  OneLight::serialize(file);
  file.write(&intensity, 4);
  color.serialize(file);
  location.serialize(file);
  direction.serialize(file);
  attenuation.serialize(file);
  file.write(&beamWidth, 4);
  file.write(&cutOffAngle, 4);
  file.write(&radius, 4);
}

// The field order must match serialize, and it differs from the point light's record. Nothing is
// pushed until the next setAgain.
void OneSpotLight::import(wFile& file) {
  OneLight::import(file);
  file.read(&intensity, 4);
  color.import(file);
  location.import(file);
  direction.import(file);
  attenuation.import(file);
  file.read(&beamWidth, 4);
  file.read(&cutOffAngle, 4);
  file.read(&radius, 4);
}
