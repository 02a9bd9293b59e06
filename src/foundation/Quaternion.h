#pragma once
// Quaternion: four floats x, y, z, w without an algebra of its own. It
// serves as an axis (x, y, z) with an angle w in radians, and as the plane
// x*X + y*Y + z*Z + w = 0.
#include "foundation/Object.h"

class Matrix;
class Vector;

class Quaternion : public Object {
 public:
  Quaternion() = default;
  Quaternion(float qx, float qy, float qz, float qw) : x(qx), y(qy), z(qz), w(qw) {}
  static constexpr int32_t storedBytes = 16;
  explicit Quaternion(StoredRecord r)
      : x(r.get<float>(0)), y(r.get<float>(4)), z(r.get<float>(8)), w(r.get<float>(12)) {}

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  Quaternion& set(float qx, float qy, float qz, float qw) {
    x = qx;
    y = qy;
    z = qz;
    w = qw;
    return *this;
  }

  float getX() const { return x; }
  float getY() const { return y; }
  float getZ() const { return z; }
  float getW() const { return w; }
  void setX(float v) { x = v; }
  void setY(float v) { y = v; }
  void setZ(float v) { z = v; }
  void setW(float v) { w = v; }

  Vector getAxis() const;
  float axisLength() const;
  // The axis by the Vector rule (shorter than 1e-7: (0, 1, 0)); w stays.
  void normalizeAxis();

  // The rotation about the axis by w radians.
  Matrix toMatrix() const;
  // The rotation of m as an axis and an angle; the axis has the length of
  // the sine of half the angle, not 1.
  void setFromMatrix(const Matrix& m);
  // The plane through the points, normal along (p2 - p1) x (p3 - p1).
  Quaternion& setPlaneFromPoints(const Vector& p1, const Vector& p2, const Vector& p3);

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
};
