/*
 * Builds and combines 4x4 transforms held as sixteen floats, row after row, with the position in
 * elements 12 to 14 and the basis in the first three elements of the first three rows. Most
 * builders let D3DX fill a temporary matrix and copy it back over all sixteen elements, so they
 * replace whatever was there. The basis and position methods edit elements in place and leave the
 * rest alone. Vectors are rows, so in a product the left matrix acts first.
 */
#include "foundation/Matrix.h"

#include <cstring>

#include "foundation/Diagnostics.h"
#include "foundation/Frustum.h"
#include "foundation/MathFunctions.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "foundation/wFile.h"

namespace {
// The tolerance is absolute. Neighbouring floats from 1 upwards lie about 1.2e-7 apart or more, so
// elements of that size match only when identical.
constexpr float kTolerance = 1e-7f;

D3DXVECTOR3 d3dxVector(const Vector& v) { return D3DXVECTOR3(v.x, v.y, v.z); }

// Normalises the three elements at first, first + stride, first + 2 stride.
void normalizeTriple(float* e, int first, int stride) {
  // Stride 1 walks along a row and stride 4 down a column: first 1 with stride 4 takes elements 1,
  // 5 and 9.
  Vector v(e[first], e[first + stride], e[first + 2 * stride]);
  v.normalize();
  e[first] = v.x;
  e[first + stride] = v.y;
  e[first + 2 * stride] = v.z;
}
}  // namespace

Matrix::Matrix() { setIdentity(); }

Matrix::Matrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
               float m13, float m20, float m21, float m22, float m23, float m30, float m31,
               float m32, float m33)
    : m{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33} {}

Matrix::Matrix(const Vector& translation) {
  setIdentity();
  setPosition(translation);
}

// The elements go out as raw memory, 16 floats of 4 bytes, and import relies on the same order and
// size.
void Matrix::serialize(wFile& file) { file.write(m, 64); }

void Matrix::import(wFile& file) { file.read(m, 64); }

void Matrix::setIdentity() {
  // Multiples of 5 are the diagonal: 0, 5, 10 and 15.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Matrix::setProjection(const Frustum& frustum, float aspect) {
  if (!frustum.getKeepAspect()) aspect = 1.0f;
  float bottom = frustum.getBottom();
  float top = frustum.getTop();
  // The vertical bounds are moved to lie evenly about 0 before the aspect scales them: bottom -1
  // and top 3 with aspect 2 become -2 and 2, then -4 and 4. Left and right keep any offset. An
  // aspect of 0 makes both bounds equal and so ends in the identity below.
  float centre = bottom + (top - bottom) / 2.0f;
  bottom = (bottom - centre) * aspect;
  top = (top - centre) * aspect;
  float left = frustum.getLeft();
  float right = frustum.getRight();
  float zNear = frustum.getNear();
  float zFar = frustum.getFar();
  // A frustum that encloses no volume has no projection (the renderer's
  // before any is set has every bound 0): the identity stands for the
  // library's division by zero, which would fill the matrix with NaN.
  if (left == right || bottom == top || zNear == zFar) {
    setIdentity();
    return;
  }
  D3DXMATRIX d;
  if (!frustum.isOrthographic()) {
    if (frustum.isRightHanded()) {
      D3DXMatrixPerspectiveOffCenterRH(&d, left, right, bottom, top, zNear, zFar);
    } else {
      D3DXMatrixPerspectiveOffCenterLH(&d, left, right, bottom, top, zNear, zFar);
    }
    setFromD3DX(d);
    return;
  }
  if (frustum.isRightHanded()) {
    D3DXMatrixOrthoOffCenterRH(&d, left, right, bottom, top, zNear, zFar);
  } else {
    D3DXMatrixOrthoOffCenterLH(&d, left, right, bottom, top, zNear, zFar);
  }
  setFromD3DX(d);
  m[0] *= 2.0f;
  m[5] *= 2.0f;
  m[14] = zNear / (zFar - zNear);
}

// Resets the rotation and scale too; setPosition is the one that keeps them.
void Matrix::setTranslation(const Vector& t) {
  D3DXMATRIX d;
  setFromD3DX(*D3DXMatrixTranslation(&d, t.x, t.y, t.z));
}

void Matrix::setRotationX(float radians) {
  D3DXMATRIX d;
  setFromD3DX(*D3DXMatrixRotationX(&d, radians));
}

void Matrix::setRotationY(float radians) {
  D3DXMATRIX d;
  setFromD3DX(*D3DXMatrixRotationY(&d, radians));
}

void Matrix::setRotationZ(float radians) {
  D3DXMATRIX d;
  setFromD3DX(*D3DXMatrixRotationZ(&d, radians));
}

void Matrix::setRotationAxis(Vector axis, float radians) {
  axis.normalize();
  D3DXVECTOR3 a = d3dxVector(axis);
  D3DXMATRIX d;
  setFromD3DX(*D3DXMatrixRotationAxis(&d, &a, radians));
}

void Matrix::setLookAt(const Vector& eye, const Vector& at, const Vector& up) {
  D3DXVECTOR3 e = d3dxVector(eye);
  D3DXVECTOR3 a = d3dxVector(at);
  D3DXVECTOR3 u = d3dxVector(up);
  D3DXMATRIX d;
  setFromD3DX(*D3DXMatrixLookAtLH(&d, &e, &a, &u));
  // D3DX delivers the view matrix, world to camera. Inverting it gives the camera's own placement
  // in the world, with eye as its position.
  invert();
}

void Matrix::setReflection(const Quaternion& plane) {
  // The quaternion only carries the four coefficients of the plane ax + by + cz + d = 0; no
  // rotation is involved.
  D3DXPLANE p{plane.x, plane.y, plane.z, plane.w};
  D3DXMATRIX d;
  setFromD3DX(*D3DXMatrixReflect(&d, &p));
}

void Matrix::setReflectionFromPoints(const Vector& p1, const Vector& p2, const Vector& p3) {
  Quaternion plane;
  plane.setPlaneFromPoints(p1, p2, p3);
  setReflection(plane);
}

void Matrix::invert() {
  D3DXMATRIX d = toD3DX();
  // D3DXMatrixInverse returns null for a matrix without an inverse. This matrix then stays as it
  // was, and the caller is not told.
  if (D3DXMatrixInverse(&d, nullptr, &d)) setFromD3DX(d);
}

void Matrix::negateBasis() {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r * 4 + c] = -m[r * 4 + c];
  }
}

void Matrix::setPosition(const Vector& p) { setPosition(p.x, p.y, p.z); }

void Matrix::setPosition(float x, float y, float z) {
  m[12] = x;
  m[13] = y;
  m[14] = z;
}

Vector Matrix::getPosition() const { return Vector(m[12], m[13], m[14]); }

void Matrix::multiply(const Matrix& o) {
  // Both operands are copied before anything is written, so a matrix may be multiplied by itself.
  D3DXMATRIX a = toD3DX();
  D3DXMATRIX b = o.toD3DX();
  setFromD3DX(*D3DXMatrixMultiply(&a, &a, &b));
}

Matrix Matrix::operator*(const Matrix& o) const {
  Matrix product(*this);
  product.multiply(o);
  return product;
}

Matrix& Matrix::operator*=(const Matrix& o) {
  multiply(o);
  return *this;
}

void Matrix::scaleBasis(float s) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r * 4 + c] *= s;
  }
}

// Unlike scaleBasis this includes the position row, as if a uniform scale were applied after the
// matrix: position (10, 0, 0) scaled by 2 becomes (20, 0, 0).
void Matrix::scale(float s) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) m[r * 4 + c] *= s;
  }
}

void Matrix::normalizeBasis() {
  // Rows come first and columns last, and the order matters for a skewed basis: the column pass
  // can leave rows that are no longer of unit length.
  for (int r = 0; r < 3; ++r) normalizeTriple(m, r * 4, 1);
  for (int c = 0; c < 3; ++c) normalizeTriple(m, c, 4);
}

void Matrix::copyRotation(const Matrix& other) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r * 4 + c] = other.m[r * 4 + c];
  }
}

bool Matrix::equals(const Matrix& o) const {
  for (int i = 0; i < 16; ++i) {
    // The negated test makes a NaN difference count as unequal. In notEquals such a difference is
    // passed over, so the two methods are not exact opposites.
    if (!(absFloat(m[i] - o.m[i]) <= kTolerance)) return false;
  }
  return true;
}

bool Matrix::notEquals(const Matrix& o) const {
  for (int i = 0; i < 16; ++i) {
    if (absFloat(m[i] - o.m[i]) > kTolerance) return true;
  }
  return false;
}

void Matrix::print(const String& label) const {
  trace(String("Matrix:") + label);
  // Each printed line is one column, its elements taken from rows 0 to 3; the position therefore
  // appears as the last number of the first three lines.
  for (int c = 0; c < 4; ++c) {
    String line = String("m[0 - 3][") + String(c) + "]:";
    for (int r = 0; r < 4; ++r) {
      if (r > 0) line += ",";
      line += String(m[r * 4 + c]);
    }
    trace(line);
  }
}

D3DXMATRIX Matrix::toD3DX() const {
  D3DXMATRIX d;
  std::memcpy(d.m, m, sizeof m);
  return d;
}

void Matrix::setFromD3DX(const D3DMATRIX& d) { std::memcpy(m, d.m, sizeof m); }
