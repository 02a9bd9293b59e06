#pragma once
// Vector: a point or direction in 3D, three floats. Transforms treat it as a
// row vector multiplied from the left, as Direct3D does.
#include "foundation/Object.h"
#include "foundation/String.h"

class Matrix;

class Vector : public Object {
 public:
  Vector() = default;
  Vector(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}
  static constexpr int32_t storedBytes = 12;
  explicit Vector(StoredRecord r) : x(r.get<float>(0)), y(r.get<float>(4)), z(r.get<float>(8)) {}

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  void set(float vx, float vy, float vz) {
    x = vx;
    y = vy;
    z = vz;
  }
  void set(const Vector& other) { set(other.x, other.y, other.z); }

  float getX() const { return x; }
  float getY() const { return y; }
  float getZ() const { return z; }
  void setX(float v) { x = v; }
  void setY(float v) { y = v; }
  void setZ(float v) { z = v; }

  float length() const;
  float lengthSquared() const { return x * x + y * y + z * z; }
  // Divides by the length; a vector shorter than 1e-7 becomes (0, 1, 0).
  void normalize();
  Vector getNormalized() const;

  // (x, y, z, 1) x M, without the division by w.
  void transformCoord(const Matrix& m);
  // (x, y, z) x the upper-left 3x3 of M.
  void transformNormal(const Matrix& m);
  // transformCoord divided by w, with w kept at 1e-7 or above.
  void transformCoordProjected(const Matrix& m);
  // Into screen fractions: x and y from 0 to 1 (y downward), z the depth,
  // seen through the camera placed by `camera` (the inverse of the view).
  void project(const Matrix& projection, const Matrix& camera, const Matrix& world);

  // The vector becomes a x b.
  void cross(const Vector& a, const Vector& b);
  float dot(const Vector& o) const { return x * o.x + y * o.y + z * o.z; }
  void scale(float s) {
    x *= s;
    y *= s;
    z *= s;
  }
  void multiply(const Vector& o) {
    x *= o.x;
    y *= o.y;
    z *= o.z;
  }

  Vector& operator+=(const Vector& o) {
    set(x + o.x, y + o.y, z + o.z);
    return *this;
  }
  Vector& operator-=(const Vector& o) {
    set(x - o.x, y - o.y, z - o.z);
    return *this;
  }
  Vector operator+(const Vector& o) const { return Vector(x + o.x, y + o.y, z + o.z); }
  Vector operator-(const Vector& o) const { return Vector(x - o.x, y - o.y, z - o.z); }

  // The distance from this point to the triangle p0, p1, p2.
  float distanceToTriangle(const Vector& p0, const Vector& p1, const Vector& p2) const;

  // Traces label[x,y,z].
  void print(const String& label) const;

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
