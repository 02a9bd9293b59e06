#pragma once
// Frustum: the bounds of a view volume (the window at the near plane for a
// perspective projection, the near and far distances) and the switches
// Matrix::setProjection reads. Bounds are given in the order left, bottom,
// right, top; the fields lie as left, right, bottom, top.
#include "foundation/Object.h"

class Frustum : public Object {
 public:
  Frustum() = default;
  Frustum(float l, float b, float r, float t, float n, float f, bool ortho);

  // The stored form keeps the bounds, orthographic and keepAspect, not the
  // handedness: an imported frustum keeps its own.
  void serialize(wFile& file) override;
  void import(wFile& file) override;

  // Also resets rightHanded; keepAspect stays.
  void set(float l, float b, float r, float t, float n, float f, bool ortho);
  void setBounds(float l, float b, float r, float t);
  void setNearFar(float n, float f);
  void setOrthographic(bool on) { orthographic = on; }
  void setPerspective(bool on) { orthographic = !on; }
  void setKeepAspect(bool on) { keepAspect = on; }
  void setRightHanded(bool on) { rightHanded = on; }

  float getLeft() const { return left; }
  float getRight() const { return right; }
  float getBottom() const { return bottom; }
  float getTop() const { return top; }
  float getNear() const { return near; }
  float getFar() const { return far; }
  bool isOrthographic() const { return orthographic; }
  bool getKeepAspect() const { return keepAspect; }
  bool isRightHanded() const { return rightHanded; }

  float left = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  float top = 0.0f;
  float near = 0.0f;
  float far = 0.0f;
  bool orthographic = false;
  bool keepAspect = true;
  bool rightHanded = false;
};
