#pragma once
// The D3DX 8 math functions the system uses, written out in plain float
// arithmetic. Direct3D conventions throughout: points are row vectors
// multiplied from the left (p' = p x M), matrices are row-major with the
// translation in the fourth row, left-handed unless a name says RH.
//
// Degenerate input behaves as the library documents it: a singular matrix
// has no inverse (null result, output left as it was), a zero vector stays
// zero when normalised, quaternions and planes are taken as given.
// Every function returns its output pointer, so calls can be nested, and
// accepts an output that is also one of its inputs.
#include "platform/d3d8/D3D8Types.h"

struct D3DXVECTOR3 : public D3DVECTOR {
  D3DXVECTOR3() = default;
  D3DXVECTOR3(float vx, float vy, float vz) : D3DVECTOR{vx, vy, vz} {}
};

struct D3DXVECTOR4 {
  float x;
  float y;
  float z;
  float w;
};

struct D3DXMATRIX : public D3DMATRIX {
  D3DXMATRIX() = default;
  D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
             float m24, float m31, float m32, float m33, float m34, float m41, float m42,
             float m43, float m44);

  float& operator()(UINT row, UINT column) { return m[row][column]; }
  float operator()(UINT row, UINT column) const { return m[row][column]; }
};

struct D3DXQUATERNION {
  float x;
  float y;
  float z;
  float w;
};

// The plane a*x + b*y + c*z + d = 0.
struct D3DXPLANE {
  float a;
  float b;
  float c;
  float d;
};

// Vectors.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2);
// A vector of length 0 gives the zero vector.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// (x, y, z, 1) x M, divided by the resulting w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// v x world x view x projection, divided by w, mapped into the viewport:
// x from left to right, y from top to bottom, z into MinZ..MaxZ. A null
// matrix counts as the identity.
D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT8* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view,
                             const D3DXMATRIX* world);

// Matrices.
// out = m1 x m2: m1's transform first, then m2's.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2);
// The general inverse. The determinant is stored when asked for. A matrix
// whose determinant is 0 gives null and leaves out unwritten.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
// The axis is normalised first; a zero axis leaves cos(angle) on the
// diagonal and zero elsewhere in the upper 3x3.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle);
// The view matrix of a camera at eye looking at at, its y axis towards up.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear,
                                       float zFar);
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, float left, float right,
                                             float bottom, float top, float zNear, float zFar);
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* out, float left, float right,
                                             float bottom, float top, float zNear, float zFar);
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom,
                                       float top, float zNear, float zFar);
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float left, float right, float bottom,
                                       float top, float zNear, float zFar);
// The reflection about the plane, normalised first.
D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane);

// Planes.
// All four coefficients divided by the length of (a, b, c); a plane whose
// normal has length 0 becomes (0, 0, 0, 0).
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* plane);
// The plane through the three points, normal along (p2 - p1) x (p3 - p1),
// normalised; collinear points give the normal (0, 0, 0) and d = 0.
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                               const D3DXVECTOR3* p3);

// Quaternions.
// The rotation of the upper 3x3 as a quaternion; the matrix is taken as a
// pure rotation and is not orthonormalised first.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m);
// axis = (x, y, z) as stored, not normalised; angle = 2 * acos(w).
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle);
