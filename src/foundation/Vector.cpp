#include "foundation/Vector.h"

#include "foundation/Diagnostics.h"
#include "foundation/MathFunctions.h"
#include "foundation/Matrix.h"
#include "foundation/wFile.h"
#include "platform/d3dx/D3DX8Math.h"

namespace {
constexpr float kShortestLength = 1e-7f;

// The squared distance from the origin-relative point to the closest point
// of the triangle, by the regions of the triangle's (s, t) parameter plane:
// region 0 is the inside, 1, 3 and 5 the outsides of the edges s + t = 1,
// s = 0 and t = 0, and 2, 4 and 6 the outsides of the corners.
struct TriangleTerms {
  float a, b, c, d, e, f;

  // Squared distance of the point p0 + s E0 + t E1.
  float at(float s, float t) const {
    return s * (a * s + b * t + 2.0f * d) + t * (b * s + c * t + 2.0f * e) + f;
  }
  // On the edge s = 0, t clamped to 0..1.
  float onEdgeT() const {
    if (e >= 0.0f) return f;
    if (-e >= c) return c + 2.0f * e + f;
    return e * (-e / c) + f;
  }
  // On the edge t = 0, s clamped to 0..1.
  float onEdgeS() const {
    if (d >= 0.0f) return f;
    if (-d >= a) return a + 2.0f * d + f;
    return d * (-d / a) + f;
  }
  // On the edge s + t = 1, s = numer / denom clamped to 0..1.
  float onHypotenuse(float numer) const {
    float denom = a - 2.0f * b + c;
    if (numer <= 0.0f) return c + 2.0f * e + f;
    if (numer >= denom) return a + 2.0f * d + f;
    float s = numer / denom;
    return at(s, 1.0f - s);
  }
};

float squaredDistance(const TriangleTerms& k, float det, float s, float t) {
  if (s + t <= det) {
    if (s < 0.0f) {
      if (t < 0.0f) return k.d < 0.0f ? k.onEdgeS() : k.onEdgeT();  // region 4
      return k.onEdgeT();                                           // region 3
    }
    if (t < 0.0f) return k.onEdgeS();                               // region 5
    return k.at(s / det, t / det);                                  // region 0
  }
  if (s < 0.0f) {  // region 2
    float tmp0 = k.b + k.d;
    float tmp1 = k.c + k.e;
    if (tmp1 > tmp0) return k.onHypotenuse(tmp1 - tmp0);
    return k.onEdgeT();
  }
  if (t < 0.0f) {  // region 6
    float tmp0 = k.b + k.e;
    float tmp1 = k.a + k.d;
    if (tmp1 > tmp0) return k.onHypotenuse(k.c + k.e - k.b - k.d);
    return k.onEdgeS();
  }
  return k.onHypotenuse(k.c + k.e - k.b - k.d);  // region 1
}

// The distance from p to the segment from a to b (a point when a == b).
float distanceToSegment(const Vector& p, const Vector& a, const Vector& b) {
  Vector edge = b - a;
  Vector toPoint = p - a;
  float lengthSq = edge.lengthSquared();
  float t = lengthSq > 0.0f ? toPoint.dot(edge) / lengthSq : 0.0f;
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  edge.scale(t);
  return (toPoint - edge).length();
}

D3DXVECTOR3 d3dxVector(const Vector& v) { return D3DXVECTOR3(v.x, v.y, v.z); }
}  // namespace

void Vector::serialize(wFile& file) {
  file.write(&x, 4);
  file.write(&y, 4);
  file.write(&z, 4);
}

void Vector::import(wFile& file) {
  float c[3];
  file.read(c, 12);
  set(c[0], c[1], c[2]);
}

float Vector::length() const { return squareRoot(lengthSquared()); }

void Vector::normalize() {
  float l = length();
  if (l >= kShortestLength) {
    set(x / l, y / l, z / l);
  } else {
    set(0.0f, 1.0f, 0.0f);
  }
}

Vector Vector::getNormalized() const {
  Vector copy(*this);
  copy.normalize();
  return copy;
}

void Vector::transformCoord(const Matrix& m) {
  const float* e = m.m;
  set(x * e[0] + y * e[4] + z * e[8] + e[12], x * e[1] + y * e[5] + z * e[9] + e[13],
      x * e[2] + y * e[6] + z * e[10] + e[14]);
}

void Vector::transformNormal(const Matrix& m) {
  const float* e = m.m;
  set(x * e[0] + y * e[4] + z * e[8], x * e[1] + y * e[5] + z * e[9],
      x * e[2] + y * e[6] + z * e[10]);
}

void Vector::transformCoordProjected(const Matrix& m) {
  const float* e = m.m;
  float w = x * e[3] + y * e[7] + z * e[11] + e[15];
  if (w < kShortestLength) w = kShortestLength;
  transformCoord(m);
  set(x / w, y / w, z / w);
}

void Vector::project(const Matrix& projection, const Matrix& camera, const Matrix& world) {
  Matrix view(camera);
  view.invert();
  D3DXMATRIX p = projection.toD3DX();
  D3DXMATRIX v = view.toD3DX();
  D3DXMATRIX w = world.toD3DX();
  D3DVIEWPORT8 screen{0, 0, 1, 1, 0.0f, 1.0f};
  D3DXVECTOR3 point = d3dxVector(*this);
  D3DXVec3Project(&point, &point, &screen, &p, &v, &w);
  set(point.x, point.y, point.z);
}

void Vector::cross(const Vector& a, const Vector& b) {
  set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Vector::distanceToTriangle(const Vector& p0, const Vector& p1, const Vector& p2) const {
  Vector e0 = p1 - p0;
  Vector e1 = p2 - p0;
  Vector diff = p0 - *this;
  TriangleTerms k{e0.dot(e0), e0.dot(e1), e1.dot(e1), diff.dot(e0), diff.dot(e1), diff.dot(diff)};
  float det = absFloat(k.a * k.c - k.b * k.b);
  if (det == 0.0f) {
    // A triangle without area: the closest of its edges.
    float d01 = distanceToSegment(*this, p0, p1);
    float d12 = distanceToSegment(*this, p1, p2);
    float d20 = distanceToSegment(*this, p2, p0);
    float best = d01 < d12 ? d01 : d12;
    return best < d20 ? best : d20;
  }
  float s = k.b * k.e - k.c * k.d;
  float t = k.b * k.d - k.a * k.e;
  return squareRoot(absFloat(squaredDistance(k, det, s, t)));
}

void Vector::print(const String& label) const {
  trace(label + "[" + String(x) + "," + String(y) + "," + String(z) + "]");
}
