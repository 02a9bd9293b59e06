#pragma once
// Matrix: a 4x4 transform for row vectors, as Direct3D lays it out. m holds
// the elements row by row; rows 0 to 2 are the transformed x, y and z axes,
// row 3 (m[12], m[13], m[14]) the translation. The heavy operations go to
// the d3dx layer.
#include "foundation/Object.h"
#include "foundation/String.h"
#include "platform/d3dx/D3DX8Math.h"

class Frustum;
class Quaternion;
class Vector;

class Matrix : public Object {
 public:
  Matrix();
  Matrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
         float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);
  explicit Matrix(const Vector& translation);
  static constexpr int32_t storedBytes = 64;
  explicit Matrix(StoredRecord r) { r.copy(m, 0, 64); }

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  void setIdentity();
  // The projection of the frustum, its vertical bounds re-centred on zero and
  // scaled by the aspect (1 when the frustum does not keep the aspect).
  void setProjection(const Frustum& frustum, float aspect);
  void setTranslation(const Vector& t);
  void setRotationX(float radians);
  void setRotationY(float radians);
  void setRotationZ(float radians);
  void setRotationAxis(Vector axis, float radians);
  // The placement of an object at eye facing at (its z axis), its y axis
  // towards up: the inverse of the left-handed view matrix.
  void setLookAt(const Vector& eye, const Vector& at, const Vector& up);
  void setReflection(const Quaternion& plane);
  void setReflectionFromPoints(const Vector& p1, const Vector& p2, const Vector& p3);
  // A matrix without an inverse keeps its value.
  void invert();
  void negateBasis();

  void setPosition(const Vector& p);
  void setPosition(float x, float y, float z);
  Vector getPosition() const;

  // this = this x o: this transform first, then o.
  void multiply(const Matrix& o);
  Matrix operator*(const Matrix& o) const;
  Matrix& operator*=(const Matrix& o);

  // The upper-left 3x3 times s.
  void scaleBasis(float s);
  // Columns 0 to 2 of all four rows times s.
  void scale(float s);
  void normalizeBasis();
  // The upper-left 3x3 of other; row 3 and column 3 stay.
  void copyRotation(const Matrix& other);

  // Every element within 1e-7 of o's.
  bool equals(const Matrix& o) const;
  // Some element further than 1e-7 from o's.
  bool notEquals(const Matrix& o) const;

  void print(const String& label) const;

  D3DXMATRIX toD3DX() const;
  void setFromD3DX(const D3DMATRIX& d);

  float m[16];
};
