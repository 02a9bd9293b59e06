/*
 * Keeps a camera's stored fields beside two optional interpolators, which take over position and
 * orientation once linked. Reading either one, or the matrix built from them, refreshes the stored
 * fields, so those getters are not const.
 */
#pragma once
// OneCamera: a viewpoint of a scene, placed by its (animated) position and
// orientation. The field of view is stored for whoever shows the scene.
#include "foundation/Matrix.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Vector.h"

class PositionInterPolator;
class RotationInterPolator;

class OneCamera : public Object {
 public:
  OneCamera() = default;
  explicit OneCamera(const String& cameraName) : name(cameraName) {}

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  void setPosition(const Vector& p) { position = p; }
  void setOrientation(const Quaternion& q) { orientation = q; }
  void setFieldOfView(float radians) { fieldOfView = radians; }
  // Lasts only until the next updateMatrix or getMatrix, which rebuild the matrix from position
  // and orientation.
  void setMatrix(const Matrix& m) { matrix = m; }
  void setName(const String& s) { name = s; }
  String getName() const { return name; }
  float getFieldOfView() const { return fieldOfView; }
  // Held as a plain pointer that the camera never deletes, so it must stay valid while linked.
  void setPositionInterPolator(PositionInterPolator* p) { positionInterPolator = p; }
  void setOrientationInterPolator(RotationInterPolator* p) { orientationInterPolator = p; }

  Vector getPosition();
  Quaternion getOrientation();
  void updateMatrix();
  Matrix getMatrix();

 private:
  Matrix matrix;
  Vector position{0, 0, 0};
  Quaternion orientation{1, 0, 0, 0};
  // A quarter of pi: 45 degrees in radians.
  float fieldOfView = 0.7853982f;
  String name;
  PositionInterPolator* positionInterPolator = nullptr;
  RotationInterPolator* orientationInterPolator = nullptr;
};
