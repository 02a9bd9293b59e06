/*
 * Evaluates a camera's placement on demand: the getters pull linked interpolators into the stored
 * position and orientation, and getMatrix composes both anew on each call.
 */
#include "scene/OneCamera.h"

#include "foundation/wFile.h"
#include "scene/PositionInterPolator.h"
#include "scene/RotationInterPolator.h"

Vector OneCamera::getPosition() {
  if (positionInterPolator != nullptr) position = positionInterPolator->getValue(0);
  return position;
}

Quaternion OneCamera::getOrientation() {
  if (orientationInterPolator != nullptr) orientation = orientationInterPolator->getValue(0);
  return orientation;
}

void OneCamera::updateMatrix() {
  matrix = getOrientation().toMatrix();
  // Set after the rotation, since the assignment above replaces the whole matrix, position
  // included.
  matrix.setPosition(getPosition());
}

Matrix OneCamera::getMatrix() {
  updateMatrix();
  return matrix;
}

void OneCamera::serialize(wFile& file) {
  name.serialize(file);
  matrix.serialize(file);
  position.serialize(file);
  orientation.serialize(file);
  file.write(&fieldOfView, 4);
}

void OneCamera::import(wFile& file) {
  name.import(file);
  matrix.import(file);
  position.import(file);
  orientation.import(file);
  file.read(&fieldOfView, 4);
}
