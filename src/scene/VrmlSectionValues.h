#pragma once
// The math value types a VRML section can hold. They come from the
// foundation; until its Vector and Quaternion are in, a minimal stand-in with
// the same names and the members the reader uses keeps the scene layer
// building.
#if __has_include("foundation/Vector.h") && __has_include("foundation/Quaternion.h")
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#else
#include "foundation/Object.h"

class Vector : public Object {
 public:
  Vector() = default;
  Vector(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}
  float getX() const { return x; }
  float getY() const { return y; }
  float getZ() const { return z; }

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

class Quaternion : public Object {
 public:
  Quaternion() = default;
  Quaternion(float qx, float qy, float qz, float qw) : x(qx), y(qy), z(qz), w(qw) {}
  float getX() const { return x; }
  float getY() const { return y; }
  float getZ() const { return z; }
  float getW() const { return w; }

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
};
#endif
