/*
 * Copies the stored color, intensity, direction and on flag to the DirectionalLight in setAgain,
 * refreshing color and direction from linked interpolators first.
 */
#include "scene/OneDirectionalLight.h"

#include "foundation/wFile.h"

OneDirectionalLight::OneDirectionalLight(const String& lightName, Renderer* owner)
    : OneLight(lightName, kDirectional, owner), light(new DirectionalLight(owner)) {}

Color OneDirectionalLight::getColor() {
  animateColor(colorInterPolator, color);
  return color;
}

Vector OneDirectionalLight::getDirection() {
  animateDirection(directionInterPolator, direction);
  return direction;
}

void OneDirectionalLight::setAgain() {
  Color c = getColor();
  light->setColor(c);
  light->setSpecularColor(c);
  // Half the stored value is passed on: the default 1 arrives as 0.5, while getIntensity still
  // returns 1.
  light->setIntensity(intensity / 2.0f);
  light->setDirection(placeDirection(getDirection()));
  light->setEnabled(on);
}

void OneDirectionalLight::serialize(wFile& file) {
  OneLight::serialize(file);
  file.write(&intensity, 4);
  color.serialize(file);
  direction.serialize(file);
}

// Fills the fields only; the renderer light keeps its former state until setAgain runs.
void OneDirectionalLight::import(wFile& file) {
  OneLight::import(file);
  file.read(&intensity, 4);
  color.import(file);
  direction.import(file);
}
