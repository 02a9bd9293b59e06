// Vector: arithmetic, transforms and projection, the distance to a triangle,
// and the stored form.
#include "foundation/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/Frustum.h"
#include "foundation/Matrix.h"
#include "MathTestSupport.h"
#include "support/DebugCapture.h"

namespace {
void expectVector(float x, float y, float z, const Vector& v, float tol = 1e-6f) {
  EXPECT_NEAR(x, v.x, tol);
  EXPECT_NEAR(y, v.y, tol);
  EXPECT_NEAR(z, v.z, tol);
}
}  // namespace

TEST(Vector, NormalizeFallsBackToUpForTinyVectors) {
  struct Case {
    Vector in;
    Vector out;
  };
  std::vector<Case> cases = {
      {{0, 0, 0}, {0, 1, 0}},
      {{0, 0, 5e-8f}, {0, 1, 0}},
      {{1e-7f, 0, 0}, {1, 0, 0}},  // exactly at the limit: still divided
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0, -2, 0}, {0, -1, 0}},
  };
  for (const Case& k : cases) {
    Vector copy = k.in.getNormalized();
    expectVector(k.out.x, k.out.y, k.out.z, copy);
    Vector v = k.in;
    v.normalize();
    expectVector(k.out.x, k.out.y, k.out.z, v);
  }
  Vector original(3, 0, 4);
  original.getNormalized();
  expectVector(3, 0, 4, original, 0.0f);
}

TEST(Vector, Arithmetic) {
  Vector a(1, 2, 3);
  Vector b(-4, 5, 0.5f);
  EXPECT_FLOAT_EQ(14.0f, a.lengthSquared());
  EXPECT_FLOAT_EQ(5.0f, Vector(0, 3, 4).length());
  EXPECT_FLOAT_EQ(-4 + 10 + 1.5f, a.dot(b));
  expectVector(-3, 7, 3.5f, a + b);
  expectVector(5, -3, 2.5f, a - b);
  expectVector(1, 2, 3, a, 0.0f);

  Vector c;
  c.cross(Vector(1, 0, 0), Vector(0, 1, 0));
  expectVector(0, 0, 1, c);
  c.cross(a, b);
  expectVector(2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4, c);

  Vector d = a;
  EXPECT_EQ(&d, &(d += b));
  expectVector(-3, 7, 3.5f, d);
  (d -= b).scale(2);
  expectVector(2, 4, 6, d);
  d.multiply(Vector(0.5f, -1, 2));
  expectVector(1, -4, 12, d);
}

TEST(Vector, TransformsAsARowVector) {
  Vector p(1, 2, 3);
  p.transformCoord(Matrix(Vector(10, 0, 0)));
  expectVector(11, 2, 3, p);
  Vector n(1, 2, 3);
  n.transformNormal(Matrix(Vector(10, 0, 0)));
  expectVector(1, 2, 3, n);

  // Rows are the images of the axes; column 3 gives w = 2x + 1.
  Matrix m(0, 1, 0, 2, -1, 0, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1);
  Vector coord(1, 2, 3);
  coord.transformCoord(m);
  expectVector(-2 + 5, 1 + 6, 6 + 7, coord);
  Vector normal(1, 2, 3);
  normal.transformNormal(m);
  expectVector(-2, 1, 6, normal);
  Vector projected(1, 2, 3);
  projected.transformCoordProjected(m);
  expectVector(3.0f / 3, 7.0f / 3, 13.0f / 3, projected);
}

TEST(Vector, ProjectedTransformKeepsWAboveTheLimit) {
  // w = 1 - x: zero at x = 1, negative beyond.
  Matrix m(1, 0, 0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  for (float x : {1.0f, 3.0f}) {
    Vector v(x, 0, 0);
    v.transformCoordProjected(m);
    EXPECT_FLOAT_EQ(x / 1e-7f, v.x);
    EXPECT_TRUE(std::isfinite(v.x));
  }
}

TEST(Vector, ProjectGivesScreenFractionsSeenFromTheCamera) {
  Frustum frustum(-1, -1, 1, 1, 1, 3, false);
  frustum.setKeepAspect(false);
  Matrix projection;
  projection.setProjection(frustum, 1.0f);
  Matrix camera(Vector(0, 0, -1));
  Matrix world;

  Vector centre(0, 0, 0);  // on the near plane, straight ahead
  centre.project(projection, camera, world);
  expectVector(0.5f, 0.5f, 0.0f, centre);

  Vector corner(2, 2, 1);  // top right, halfway in depth
  corner.project(projection, camera, world);
  expectVector(1.0f, 0.0f, 0.75f, corner);

  // The world matrix moves the point before the camera sees it.
  Vector moved(0, 0, 0);
  moved.project(projection, camera, Matrix(Vector(2, 2, 1)));
  expectVector(1.0f, 0.0f, 0.75f, moved);
}

TEST(Vector, DistanceToTriangleInEveryRegion) {
  Vector p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
  struct Case {
    Vector point;
    float distance;
  };
  float root2 = std::sqrt(2.0f);
  std::vector<Case> cases = {
      {{0, 0, 1}, 1},                     // above a corner
      {{0.25f, 0.25f, 2}, 2},             // above the inside
      {{2, 0, 0}, 1},                     // beyond a corner
      {{-1, -1, 0}, root2},               // beyond the corner p0
      {{1, 1, 0}, 1 / root2},             // beyond the long edge
      {{0.5f, -1, 0}, 1},                 // below the edge p0-p1
      {{-1, 0.5f, 0}, 1},                 // left of the edge p0-p2
      {{2, -1, 0}, root2},                // beyond the corner p1
      {{-1, 2, 0}, root2},                // beyond the corner p2
      {{0.5f, 0.5f, 0}, 0},               // on the long edge
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(k.distance, k.point.distanceToTriangle(p0, p1, p2), 1e-6f)
        << k.point.x << "," << k.point.y << "," << k.point.z;
  }
}

namespace {
// The exact distance by another method, in doubles: the foot of the
// perpendicular when it falls inside the triangle, else the nearest edge.
struct D3 {
  double x, y, z;
  D3 operator-(const D3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  D3 operator+(const D3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  D3 operator*(double k) const { return {x * k, y * k, z * k}; }
  double dot(const D3& o) const { return x * o.x + y * o.y + z * o.z; }
  D3 cross(const D3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
};

D3 d3(const Vector& v) {
  return {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
}

double segmentDistance(const D3& p, const D3& a, const D3& b) {
  D3 ab = b - a;
  double t = (p - a).dot(ab) / ab.dot(ab);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  D3 off = p - (a + ab * t);
  return std::sqrt(off.dot(off));
}

double referenceDistance(const Vector& point, const Vector& v0, const Vector& v1, const Vector& v2) {
  D3 p = d3(point), a = d3(v0), b = d3(v1), c = d3(v2);
  D3 n = (b - a).cross(c - a);
  D3 foot = p - n * ((p - a).dot(n) / n.dot(n));
  bool inside = (b - a).cross(foot - a).dot(n) >= 0 && (c - b).cross(foot - b).dot(n) >= 0 &&
                (a - c).cross(foot - c).dot(n) >= 0;
  if (inside) {
    D3 off = p - foot;
    return std::sqrt(off.dot(off));
  }
  return std::fmin(segmentDistance(p, a, b),
                   std::fmin(segmentDistance(p, b, c), segmentDistance(p, c, a)));
}
}  // namespace

// Points all around right, obtuse and tilted triangles reach every region of
// the parameter plane, also the corner regions whose closest point lies on
// an edge, which only obtuse corners have.
TEST(Vector, DistanceToTriangleMatchesAnIndependentComputation) {
  struct Triangle {
    Vector p0, p1, p2;
  };
  std::vector<Triangle> triangles = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, 0}, {4, 0, 0}, {3.5f, 0.5f, 0}},
      {{0, 0, 0}, {4, 0.5f, 0}, {1, 3, 1}},
      {{0, 0, 0}, {4, 0, 0}, {-3, 1, 0}},    // obtuse at p0
      {{0, 0, 0}, {4, 0, 0}, {6, 1, 0.5f}},  // obtuse at p1
  };
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f * 12.0f - 6.0f;
  };
  for (const Triangle& t : triangles) {
    for (int i = 0; i < 300; ++i) {
      Vector point(next(), next(), next() * 0.3f);
      double expected = referenceDistance(point, t.p0, t.p1, t.p2);
      EXPECT_NEAR(expected, point.distanceToTriangle(t.p0, t.p1, t.p2), 1e-4 * (1 + expected))
          << point.x << "," << point.y << "," << point.z;
    }
  }
}

TEST(Vector, DistanceToATriangleWithoutAreaIsToItsEdges) {
  EXPECT_FLOAT_EQ(1.0f, Vector(1, 1, 0).distanceToTriangle(Vector(0, 0, 0), Vector(1, 0, 0),
                                                           Vector(2, 0, 0)));
  EXPECT_FLOAT_EQ(1.0f, Vector(3, 0, 0).distanceToTriangle(Vector(0, 0, 0), Vector(2, 0, 0),
                                                           Vector(1, 0, 0)));
  Vector corner(1, 1, 1);
  EXPECT_FLOAT_EQ(5.0f, Vector(4, 5, 1).distanceToTriangle(corner, corner, corner));
}

TEST(Vector, PrintTracesTheComponents) {
  DebugCapture capture;
  Vector(1, -2.5f, 0).print("v");
  EXPECT_TRUE(capture.contains("v[1.0000,-2.5000,0.0000]"));
}

TEST(Vector, SerializesAsThreeFloats) {
  Vector written(1.5f, -2.25f, 1e-30f);
  Vector readBack;
  std::vector<unsigned char> bytes = roundTrip(written, readBack);
  ASSERT_EQ(12u, bytes.size());
  float stored[3];
  std::memcpy(stored, bytes.data(), 12);
  EXPECT_EQ(1.5f, stored[0]);
  EXPECT_EQ(-2.25f, stored[1]);
  EXPECT_EQ(1e-30f, stored[2]);
  expectVector(1.5f, -2.25f, 1e-30f, readBack, 0.0f);
}
