// Vectors, planes and quaternions, and the projection of a point onto the
// screen.
#include <cmath>

#include "platform/d3dx/D3DX8Math.h"

// Results are worked out in full before they are stored, so the vector and plane functions accept
// an output that is also an input; D3DXPlaneFromPoints normalises its normal in place that way.
// Points are row vectors, which is why D3DXVec3Project multiplies world, view and projection from
// left to right before one transform and divide. Vectors and plane normals of length zero become
// zeros instead of being divided.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
  D3DXVECTOR3 r(v1->y * v2->z - v1->z * v2->y, v1->z * v2->x - v1->x * v2->z,
                v1->x * v2->y - v1->y * v2->x);
  *out = r;
  return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  if (length == 0.0f) {
    *out = D3DXVECTOR3(0, 0, 0);
  } else {
    *out = D3DXVECTOR3(v->x / length, v->y / length, v->z / length);
  }
  return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  const float(&a)[4][4] = m->m;
  float x = v->x * a[0][0] + v->y * a[1][0] + v->z * a[2][0] + a[3][0];
  float y = v->x * a[0][1] + v->y * a[1][1] + v->z * a[2][1] + a[3][1];
  float z = v->x * a[0][2] + v->y * a[1][2] + v->z * a[2][2] + a[3][2];
  // For an affine matrix w is 1 and the divide changes nothing; after a perspective matrix it
  // carries the depth. The point must not lie where w is 0.
  float w = v->x * a[0][3] + v->y * a[1][3] + v->z * a[2][3] + a[3][3];
  *out = D3DXVECTOR3(x / w, y / w, z / w);
  return out;
}

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT8* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view,
                             const D3DXMATRIX* world) {
  D3DXMATRIX all(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  // A null matrix counts as the identity. The running product is both output and left operand of
  // D3DXMatrixMultiply, which therefore has to accept that overlap.
  if (world) all = *world;
  if (view) D3DXMatrixMultiply(&all, &all, view);
  if (projection) D3DXMatrixMultiply(&all, &all, projection);
  D3DXVECTOR3 p;
  D3DXVec3TransformCoord(&p, v, &all);
  float width = static_cast<float>(viewport->Width);
  // Screen y grows downwards, so p.y is subtracted: in a viewport 480 high at Y 0, p.y = 1 lands
  // on 0 and p.y = -1 on 480.
  float height = static_cast<float>(viewport->Height);
  *out = D3DXVECTOR3(static_cast<float>(viewport->X) + (1.0f + p.x) * width / 2.0f,
                     static_cast<float>(viewport->Y) + (1.0f - p.y) * height / 2.0f,
                     viewport->MinZ + p.z * (viewport->MaxZ - viewport->MinZ));
  return out;
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* plane) {
  // Only the normal sets the length, but d is divided by it too, which keeps the same plane: (0,
  // 0, 2, -4) becomes (0, 0, 1, -2).
  float length = std::sqrt(plane->a * plane->a + plane->b * plane->b + plane->c * plane->c);
  if (length == 0.0f) {
    *out = D3DXPLANE{0, 0, 0, 0};
  } else {
    *out = D3DXPLANE{plane->a / length, plane->b / length, plane->c / length, plane->d / length};
  }
  return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                               const D3DXVECTOR3* p3) {
  // The order of the points picks the side the normal faces; swapping p2 and p3 flips it. (0,0,5),
  // (1,0,5), (0,1,5) give normal (0,0,1) and d = -5. Points on one line give a zero plane.
  D3DXVECTOR3 edge1(p2->x - p1->x, p2->y - p1->y, p2->z - p1->z);
  D3DXVECTOR3 edge2(p3->x - p1->x, p3->y - p1->y, p3->z - p1->z);
  D3DXVECTOR3 normal;
  D3DXVec3Cross(&normal, &edge1, &edge2);
  D3DXVec3Normalize(&normal, &normal);
  float d = -(normal.x * p1->x + normal.y * p1->y + normal.z * p1->z);
  *out = D3DXPLANE{normal.x, normal.y, normal.z, d};
  return out;
}

// Row-vector rotation matrices: the off-diagonal pairs carry the sine terms
// with the opposite sign to the column-vector form. Without a positive
// trace, the largest diagonal element picks the component computed from a
// square root, which keeps the divisor away from zero.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
  const float(&a)[4][4] = m->m;
  float trace = a[0][0] + a[1][1] + a[2][2];
  D3DXQUATERNION q;
  if (trace > 0.0f) {
    // For a pure rotation the trace is 4w² - 1, so s is 4w. The identity has trace 3, which makes
    // s 4 and w 1.
    float s = 2.0f * std::sqrt(trace + 1.0f);
    q = {(a[1][2] - a[2][1]) / s, (a[2][0] - a[0][2]) / s, (a[0][1] - a[1][0]) / s, s / 4.0f};
  } else if (a[0][0] >= a[1][1] && a[0][0] >= a[2][2]) {
    // Here s is 4x, and at least 2 for a rotation. A half turn about x has the diagonal 1, -1, -1,
    // so s is 4, x is 1 and w is 0.
    float s = 2.0f * std::sqrt(1.0f + a[0][0] - a[1][1] - a[2][2]);
    q = {s / 4.0f, (a[0][1] + a[1][0]) / s, (a[0][2] + a[2][0]) / s, (a[1][2] - a[2][1]) / s};
  } else if (a[1][1] >= a[2][2]) {
    float s = 2.0f * std::sqrt(1.0f + a[1][1] - a[0][0] - a[2][2]);
    q = {(a[0][1] + a[1][0]) / s, s / 4.0f, (a[1][2] + a[2][1]) / s, (a[2][0] - a[0][2]) / s};
  } else {
    float s = 2.0f * std::sqrt(1.0f + a[2][2] - a[0][0] - a[1][1]);
    q = {(a[0][2] + a[2][0]) / s, (a[1][2] + a[2][1]) / s, s / 4.0f, (a[0][1] - a[1][0]) / s};
  }
  *out = q;
  return out;
}

// Either output may be null. The axis is the bare vector part, whose length is the sine of half
// the angle, not 1. The angle is in radians from 0 to 2 pi and needs w within -1..1.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) {
  if (axis) *axis = D3DXVECTOR3(q->x, q->y, q->z);
  if (angle) *angle = 2.0f * std::acos(q->w);
}
