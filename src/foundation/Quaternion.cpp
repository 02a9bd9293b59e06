/*
 * Stores four floats and hands the rotation and plane mathematics to D3DX, converting at each
 * call.
 */
#include "foundation/Quaternion.h"

#include "foundation/MathFunctions.h"
#include "foundation/Matrix.h"
#include "foundation/Vector.h"
#include "foundation/wFile.h"
#include "platform/d3dx/D3DX8Math.h"

// Sixteen bytes in the order x, y, z, w, which import and the StoredRecord constructor (offsets 0,
// 4, 8, 12) rely on.
void Quaternion::serialize(wFile& file) {
  file.write(&x, 4);
  file.write(&y, 4);
  file.write(&z, 4);
  file.write(&w, 4);
}

void Quaternion::import(wFile& file) {
  file.read(&x, 4);
  file.read(&y, 4);
  file.read(&z, 4);
  file.read(&w, 4);
}

Vector Quaternion::getAxis() const { return Vector(x, y, z); }

float Quaternion::axisLength() const { return squareRoot(x * x + y * y + z * z); }

void Quaternion::normalizeAxis() {
  Vector axis = getAxis();
  axis.normalize();
  x = axis.x;
  y = axis.y;
  z = axis.z;
}

Matrix Quaternion::toMatrix() const {
  D3DXVECTOR3 axis(x, y, z);
  D3DXMATRIX d;
  D3DXMatrixRotationAxis(&d, &axis, w);
  Matrix result;
  result.setFromD3DX(d);
  return result;
}

// Goes through a D3DX quaternion, so a quarter turn gives w = 1.571 and an axis about 0.707 long.
// Without rotation the axis has no length, and normalizeAxis would turn it into (0, 1, 0).
void Quaternion::setFromMatrix(const Matrix& m) {
  D3DXMATRIX d = m.toD3DX();
  D3DXQUATERNION q;
  D3DXQuaternionRotationMatrix(&q, &d);
  D3DXVECTOR3 axis;
  float angle = 0.0f;
  D3DXQuaternionToAxisAngle(&q, &axis, &angle);
  set(axis.x, axis.y, axis.z, angle);
}

Quaternion& Quaternion::setPlaneFromPoints(const Vector& p1, const Vector& p2, const Vector& p3) {
  D3DXVECTOR3 a(p1.x, p1.y, p1.z);
  D3DXVECTOR3 b(p2.x, p2.y, p2.z);
  D3DXVECTOR3 c(p3.x, p3.y, p3.z);
  D3DXPLANE plane;
  D3DXPlaneFromPoints(&plane, &a, &b, &c);
  return set(plane.a, plane.b, plane.c, plane.d);
}
