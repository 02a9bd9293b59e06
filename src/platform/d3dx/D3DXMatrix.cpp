// Matrix products, the inverse, and the affine transforms: translation,
// rotations, look-at and reflection.
#include <cmath>

#include "platform/d3dx/D3DX8Math.h"

// Apart from translation, whose inputs are plain floats, the functions finish reading their inputs
// before they assign out, which is what lets out overlap an input. The constructor takes its
// sixteen values row by row, so in the transforms below rows 1 to 3 are the images of the x, y and
// z axes. Axis rotation, look-at and reflection rely on the normalise functions for unit-length
// input, and no state is kept between calls.
D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22,
                       float m23, float m24, float m31, float m32, float m33, float m34,
                       float m41, float m42, float m43, float m44) {
  _11 = m11; _12 = m12; _13 = m13; _14 = m14;
  _21 = m21; _22 = m22; _23 = m23; _24 = m24;
  _31 = m31; _32 = m32; _33 = m33; _34 = m34;
  _41 = m41; _42 = m42; _43 = m43; _44 = m44;
}

namespace {
D3DXMATRIX identity() {
  return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
  // Rows of m1 and columns of m2 are read again for later elements, so writing straight into out
  // would spoil the product when out is m1 or m2.
  D3DXMATRIX product;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      product.m[r][c] = m1->m[r][0] * m2->m[0][c] + m1->m[r][1] * m2->m[1][c] +
                        m1->m[r][2] * m2->m[2][c] + m1->m[r][3] * m2->m[3][c];
    }
  }
  *out = product;
  return out;
}

// The adjugate over the determinant, built from the 2x2 minors of the top
// two rows (s) and of the bottom two rows (c).
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
  const float(&a)[4][4] = m->m;
  // Both sets number the column pairs 01, 02, 03, 12, 13, 23 as 0 to 5. The determinant pairs each
  // s with the c of the two remaining columns, hence s0 with c5.
  float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // Stored before the zero test, so the caller receives the 0 even when the result is null.
  if (determinant) *determinant = det;
  if (det == 0.0f) return nullptr;

  float k = 1.0f / det;
  D3DXMATRIX inv;
  // Columns 0 and 1 use the bottom minors, columns 2 and 3 the top ones. For a diagonal of 2, 2,
  // 2, 1, c5 is 2 and det is 8, so this element is 2 * 2 / 8 = 0.5.
  inv.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k;
  inv.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k;
  inv.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k;
  inv.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k;
  inv.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k;
  inv.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k;
  inv.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k;
  inv.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k;
  inv.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k;
  inv.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k;
  inv.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k;
  inv.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k;
  inv.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k;
  inv.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k;
  inv.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k;
  inv.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k;
  *out = inv;
  return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  *out = identity();
  // A point's w of 1 multiplies row 4, which adds the offset; a vector with w of 0 is not moved.
  out->_41 = x;
  out->_42 = y;
  out->_43 = z;
  return out;
}

// A positive angle turns y towards z: at 90 degrees (0, 1, 0) becomes (0, 0, 1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  float c = std::cos(angle);
  float s = std::sin(angle);
  *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
  return out;
}

// A positive angle turns z towards x, so the minus sign sits in row 1 here.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  float c = std::cos(angle);
  float s = std::sin(angle);
  *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
  return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  float c = std::cos(angle);
  float s = std::sin(angle);
  *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
  D3DXVECTOR3 v;
  D3DXVec3Normalize(&v, axis);
  float c = std::cos(angle);
  float s = std::sin(angle);
  // Weights the part along the axis. Axis (0, 0, 2) at 90 degrees gives v = (0, 0, 1) and t = 1,
  // the same matrix as D3DXMatrixRotationZ.
  float t = 1.0f - c;
  *out = D3DXMATRIX(t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0,
                    t * v.x * v.y - s * v.z, t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0,
                    t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x, t * v.z * v.z + c, 0,
                    0, 0, 0, 1);
  return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  D3DXVECTOR3 forward(at->x - eye->x, at->y - eye->y, at->z - eye->z);
  D3DXVECTOR3 zAxis, xAxis, yAxis;
  D3DXVec3Normalize(&zAxis, &forward);
  // The operand order sets the handedness: up (0, 1, 0) and z (0, 0, 1) give x (1, 0, 0).
  D3DXVec3Cross(&xAxis, up, &zAxis);
  // The cross product shortens as up leans towards the view direction, so it needs rescaling; if
  // the two are parallel, x and y both become zero.
  D3DXVec3Normalize(&xAxis, &xAxis);
  // Already unit length, as z and x are perpendicular unit vectors. The dot products in row 4
  // bring the eye to the origin: from (0, 0, -5) looking at (0, 0, 0), _43 is 5.
  D3DXVec3Cross(&yAxis, &zAxis, &xAxis);
  *out = D3DXMATRIX(xAxis.x, yAxis.x, zAxis.x, 0,
                    xAxis.y, yAxis.y, zAxis.y, 0,
                    xAxis.z, yAxis.z, zAxis.z, 0,
                    -dot(xAxis, *eye), -dot(yAxis, *eye), -dot(zAxis, *eye), 1);
  return out;
}

D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane) {
  D3DXPLANE p;
  // The 2 * n * n terms need a unit normal. Plane (0, 2, 0, -4) becomes (0, 1, 0, -2), giving _22
  // = -1 and _42 = 4, so y = 5 maps to -1. A zero normal yields the identity.
  D3DXPlaneNormalize(&p, plane);
  *out = D3DXMATRIX(1 - 2 * p.a * p.a, -2 * p.a * p.b, -2 * p.a * p.c, 0,
                    -2 * p.b * p.a, 1 - 2 * p.b * p.b, -2 * p.b * p.c, 0,
                    -2 * p.c * p.a, -2 * p.c * p.b, 1 - 2 * p.c * p.c, 0,
                    -2 * p.d * p.a, -2 * p.d * p.b, -2 * p.d * p.c, 1);
  return out;
}
