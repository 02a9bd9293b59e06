// The math layer against results worked out by hand or by an independent
// double-precision computation in the test itself.
#include "platform/d3dx/D3DX8Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTol = 1e-5f;

D3DXMATRIX rows(std::initializer_list<float> values) {
  D3DXMATRIX m;
  int i = 0;
  for (float v : values) {
    m.m[i / 4][i % 4] = v;
    ++i;
  }
  return m;
}

D3DXMATRIX identity() { return rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); }

void expectMatrixNear(const D3DXMATRIX& expected, const D3DXMATRIX& actual, float tol = kTol) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(expected.m[r][c], actual.m[r][c], tol) << "row " << r << " column " << c;
    }
  }
}

void expectVectorNear(float x, float y, float z, const D3DVECTOR& v, float tol = kTol) {
  EXPECT_NEAR(x, v.x, tol);
  EXPECT_NEAR(y, v.y, tol);
  EXPECT_NEAR(z, v.z, tol);
}

// (x, y, z, 1) x M in double precision, divided by w.
D3DXVECTOR3 transformPoint(const D3DXMATRIX& m, float x, float y, float z) {
  double out[4];
  for (int c = 0; c < 4; ++c) {
    out[c] = static_cast<double>(x) * static_cast<double>(m.m[0][c]) +
             static_cast<double>(y) * static_cast<double>(m.m[1][c]) +
             static_cast<double>(z) * static_cast<double>(m.m[2][c]) + static_cast<double>(m.m[3][c]);
  }
  return D3DXVECTOR3(static_cast<float>(out[0] / out[3]), static_cast<float>(out[1] / out[3]),
                     static_cast<float>(out[2] / out[3]));
}

D3DXMATRIX productInDoubles(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  D3DXMATRIX p;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>(a.m[r][k]) * static_cast<double>(b.m[k][c]);
      p.m[r][c] = static_cast<float>(sum);
    }
  }
  return p;
}

D3DXMATRIX sampleMatrix() {
  return rows({2, 1, 0, 0.5f, -1, 3, 1, 0, 0.5f, 0, 4, 1, 1, 2, 3, 1});
}
}  // namespace

TEST(D3DXMatrix, ElementaryTransformsMatchTheirWrittenForms) {
  D3DXMATRIX m;
  expectMatrixNear(rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, -5, 6, 1}),
                   *D3DXMatrixTranslation(&m, 4, -5, 6));
  // A quarter turn in the left-handed row-vector form.
  expectMatrixNear(rows({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}),
                   *D3DXMatrixRotationX(&m, kPi / 2));
  expectMatrixNear(rows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}),
                   *D3DXMatrixRotationY(&m, kPi / 2));
  expectMatrixNear(rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
                   *D3DXMatrixRotationZ(&m, kPi / 2));
}

TEST(D3DXMatrix, RotationAboutAnAxis) {
  struct Case {
    D3DXVECTOR3 axis;
    float angle;
    D3DXMATRIX expected;
  };
  float c = std::cos(0.7f);
  float s = std::sin(0.7f);
  std::vector<Case> cases = {
      // A third of a turn about the diagonal permutes the axes x -> y -> z.
      {D3DXVECTOR3(1, 1, 1), 2 * kPi / 3, rows({0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1})},
      // The axis length does not matter.
      {D3DXVECTOR3(0, 0, 5), 0.7f, rows({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
      {D3DXVECTOR3(-3, 0, 0), 0.7f, rows({1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1})},
      // A zero axis is no rotation: cos(angle) on the diagonal.
      {D3DXVECTOR3(0, 0, 0), 0.7f, rows({c, 0, 0, 0, 0, c, 0, 0, 0, 0, c, 0, 0, 0, 0, 1})},
  };
  for (const Case& k : cases) {
    D3DXMATRIX m;
    expectMatrixNear(k.expected, *D3DXMatrixRotationAxis(&m, &k.axis, k.angle));
  }
}

TEST(D3DXMatrix, MultiplyAppliesTheFirstMatrixFirstAndAllowsAliasing) {
  D3DXMATRIX t, r, m;
  D3DXMatrixTranslation(&t, 1, 0, 0);
  D3DXMatrixRotationZ(&r, kPi / 2);
  D3DXMatrixMultiply(&m, &t, &r);
  D3DXVECTOR3 origin = transformPoint(m, 0, 0, 0);
  expectVectorNear(0, 1, 0, origin);

  D3DXMATRIX a = sampleMatrix();
  D3DXMATRIX b = rows({0, 1, 2, 0, 1, 0, -1, 2, 3, 1, 0, 0, -2, 0, 1, 1});
  D3DXMATRIX expected = productInDoubles(a, b);
  D3DXMATRIX aliasFirst = a;
  D3DXMATRIX aliasSecond = b;
  expectMatrixNear(expected, *D3DXMatrixMultiply(&aliasFirst, &aliasFirst, &b));
  expectMatrixNear(expected, *D3DXMatrixMultiply(&aliasSecond, &a, &aliasSecond));
}

TEST(D3DXMatrix, InverseOfAKnownMatrixAndItsDeterminant) {
  // Scale (2, 4, 8) then translate (1, 2, 3).
  D3DXMATRIX m = rows({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1});
  D3DXMATRIX inv;
  float det = 0;
  ASSERT_EQ(&inv, D3DXMatrixInverse(&inv, &det, &m));
  EXPECT_FLOAT_EQ(64.0f, det);
  expectMatrixNear(rows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1}),
                   inv);
}

TEST(D3DXMatrix, InverseTimesMatrixIsTheIdentityAlsoInPlace) {
  D3DXMATRIX m = sampleMatrix();
  D3DXMATRIX inv = m;
  ASSERT_NE(nullptr, D3DXMatrixInverse(&inv, nullptr, &inv));
  expectMatrixNear(identity(), productInDoubles(m, inv));
  expectMatrixNear(identity(), productInDoubles(inv, m));
}

TEST(D3DXMatrix, SingularInverseFailsAndLeavesTheOutputAlone) {
  D3DXMATRIX singular = rows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 1});
  D3DXMATRIX zero = rows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (const D3DXMATRIX& m : {singular, zero}) {
    D3DXMATRIX out = sampleMatrix();
    float det = 5;
    EXPECT_EQ(nullptr, D3DXMatrixInverse(&out, &det, &m));
    EXPECT_EQ(0.0f, det);
    expectMatrixNear(sampleMatrix(), out, 0.0f);
  }
}

TEST(D3DXMatrix, LookAtBuildsTheViewMatrix) {
  D3DXMATRIX m;
  D3DXVECTOR3 up(0, 1, 0);
  D3DXVECTOR3 eye(0, 0, -5), origin(0, 0, 0);
  expectMatrixNear(rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}),
                   *D3DXMatrixLookAtLH(&m, &eye, &origin, &up));

  // Looking along +x from (0, 0, 2): a point ahead lands on the view's +z.
  D3DXVECTOR3 side(0, 0, 2), ahead(10, 0, 2);
  D3DXMatrixLookAtLH(&m, &side, &ahead, &up);
  expectMatrixNear(rows({0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 2, 0, 0, 1}), m);
  expectVectorNear(0, 0, 3, transformPoint(m, 3, 0, 2));
  expectVectorNear(0, 1, 0, transformPoint(m, 0, 1, 2));

  // Eye on the target: no direction, the basis collapses to zero.
  D3DXMatrixLookAtLH(&m, &origin, &origin, &up);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(0.0f, m.m[r][c]);
  }
}

// Each projection must map the corners of its view volume onto the corners
// of the clip box x, y in -1..1 and z in 0..1.
TEST(D3DXMatrix, ProjectionsMapTheViewVolumeOntoTheClipBox) {
  const float l = -1, r = 3, b = -2, t = 1, n = 2, f = 10;
  struct Case {
    const char* name;
    D3DXMATRIX m;
    float farScale;  // the window at the far plane relative to the near one
    float zSign;     // +1 looks along +z, -1 along -z
  };
  D3DXMATRIX m;
  std::vector<Case> cases = {
      {"perspective LH", *D3DXMatrixPerspectiveOffCenterLH(&m, l, r, b, t, n, f), f / n, 1},
      {"perspective RH", *D3DXMatrixPerspectiveOffCenterRH(&m, l, r, b, t, n, f), f / n, -1},
      {"ortho LH", *D3DXMatrixOrthoOffCenterLH(&m, l, r, b, t, n, f), 1, 1},
      {"ortho RH", *D3DXMatrixOrthoOffCenterRH(&m, l, r, b, t, n, f), 1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    expectVectorNear(-1, -1, 0, transformPoint(k.m, l, b, k.zSign * n));
    expectVectorNear(1, 1, 0, transformPoint(k.m, r, t, k.zSign * n));
    expectVectorNear(-1, 1, 1, transformPoint(k.m, l * k.farScale, t * k.farScale, k.zSign * f));
    expectVectorNear(1, -1, 1, transformPoint(k.m, r * k.farScale, b * k.farScale, k.zSign * f));
  }
}

TEST(D3DXMatrix, FieldOfViewPerspective) {
  D3DXMATRIX m;
  D3DXMatrixPerspectiveFovLH(&m, kPi / 2, 2.0f, 1.0f, 101.0f);
  expectMatrixNear(rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0}), m);
  // A quarter turn vertically: the top edge at distance z is at y = z.
  expectVectorNear(1, 1, 0, transformPoint(m, 2, 1, 1));
  expectVectorNear(-1, -1, 1, transformPoint(m, -202, -101, 101));
}

TEST(D3DXMatrix, ReflectionNormalisesThePlane) {
  D3DXMATRIX m;
  D3DXPLANE yIsTwo{0, 2, 0, -4};
  D3DXMatrixReflect(&m, &yIsTwo);
  expectMatrixNear(rows({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 4, 0, 1}), m);
  expectVectorNear(1, -1, 3, transformPoint(m, 1, 5, 3));

  // The plane x = y through the origin swaps x and y.
  D3DXPLANE diagonal{1, -1, 0, 0};
  D3DXMatrixReflect(&m, &diagonal);
  expectVectorNear(2, 7, -1, transformPoint(m, 7, 2, -1));

  // Without a normal there is nothing to mirror in.
  D3DXPLANE none{0, 0, 0, 3};
  expectMatrixNear(identity(), *D3DXMatrixReflect(&m, &none));
}

TEST(D3DXPlane, FromPointsAndNormalize) {
  struct Case {
    D3DXVECTOR3 p1, p2, p3;
    D3DXPLANE expected;
  };
  std::vector<Case> cases = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1, 0}},
      {{0, 0, 3}, {5, 0, 3}, {0, 2, 3}, {0, 0, 1, -3}},
      {{0, 0, 3}, {0, 2, 3}, {5, 0, 3}, {0, 0, -1, 3}},  // reversed winding
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.57735f, 0.57735f, 0.57735f, -0.57735f}},
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0, 0}},  // collinear
  };
  for (const Case& k : cases) {
    D3DXPLANE p;
    D3DXPlaneFromPoints(&p, &k.p1, &k.p2, &k.p3);
    EXPECT_NEAR(k.expected.a, p.a, kTol);
    EXPECT_NEAR(k.expected.b, p.b, kTol);
    EXPECT_NEAR(k.expected.c, p.c, kTol);
    EXPECT_NEAR(k.expected.d, p.d, kTol);
  }
  D3DXPLANE p{0, 3, 4, 10};
  D3DXPlaneNormalize(&p, &p);
  EXPECT_NEAR(0.6f, p.b, kTol);
  EXPECT_NEAR(0.8f, p.c, kTol);
  EXPECT_NEAR(2.0f, p.d, kTol);
}

// Rotations about the coordinate axes, including half turns, reach every
// branch of the conversion; the expected quaternion is (axis sin a/2, cos a/2)
// up to its sign, which names the same rotation.
TEST(D3DXQuaternion, FromRotationMatrices) {
  struct Case {
    int axis;
    float angle;
  };
  std::vector<Case> cases = {{2, 0.5f}, {0, kPi}, {1, kPi}, {2, kPi}, {0, 3.0f}, {1, -2.8f},
                             {2, 2.9f}, {0, 0.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << k.axis << " angle " << k.angle);
    D3DXMATRIX m;
    if (k.axis == 0) D3DXMatrixRotationX(&m, k.angle);
    if (k.axis == 1) D3DXMatrixRotationY(&m, k.angle);
    if (k.axis == 2) D3DXMatrixRotationZ(&m, k.angle);
    D3DXQUATERNION q;
    D3DXQuaternionRotationMatrix(&q, &m);
    float expected[4] = {0, 0, 0, std::cos(k.angle / 2)};
    expected[k.axis] = std::sin(k.angle / 2);
    float actual[4] = {q.x, q.y, q.z, q.w};
    float dotProduct = 0;
    for (int i = 0; i < 4; ++i) dotProduct += expected[i] * actual[i];
    float sign = dotProduct < 0 ? -1.0f : 1.0f;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(expected[i], sign * actual[i], kTol) << i;
  }
}

TEST(D3DXQuaternion, ToAxisAngleKeepsTheAxisAsStored) {
  D3DXQUATERNION q{0.1f, 0.2f, 0.3f, 0.5f};
  D3DXVECTOR3 axis;
  float angle = 0;
  D3DXQuaternionToAxisAngle(&q, &axis, &angle);
  expectVectorNear(0.1f, 0.2f, 0.3f, axis, 0.0f);
  EXPECT_NEAR(2 * kPi / 3, angle, kTol);
}

TEST(D3DXVector, CrossNormalizeTransform) {
  D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), v;
  expectVectorNear(0, 0, 1, *D3DXVec3Cross(&v, &x, &y));
  D3DXVECTOR3 a(3, 0, 4);
  expectVectorNear(0.6f, 0, 0.8f, *D3DXVec3Normalize(&v, &a));
  D3DXVECTOR3 zero(0, 0, 0);
  expectVectorNear(0, 0, 0, *D3DXVec3Normalize(&v, &zero), 0.0f);
  // w = 2 halves the result.
  D3DXMATRIX halve = rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 2});
  D3DXVECTOR3 p(2, 4, 6);
  expectVectorNear(3, 2, 3, *D3DXVec3TransformCoord(&v, &p, &halve));
}

TEST(D3DXVector, ProjectMapsClipSpaceIntoTheViewport) {
  D3DVIEWPORT8 viewport{10, 20, 100, 50, 0.5f, 1.0f};
  struct Case {
    D3DXVECTOR3 point;
    D3DXVECTOR3 expected;
  };
  // Clip x -1..1 runs left to right, y 1..-1 top to bottom.
  std::vector<Case> cases = {
      {{0, 0, 0}, {60, 45, 0.5f}},
      {{-1, 1, 1}, {10, 20, 1.0f}},
      {{1, -1, 0.5f}, {110, 70, 0.75f}},
  };
  for (const Case& k : cases) {
    D3DXVECTOR3 out;
    D3DXVec3Project(&out, &k.point, &viewport, nullptr, nullptr, nullptr);
    expectVectorNear(k.expected.x, k.expected.y, k.expected.z, out);
  }

  // World, view and projection apply in that order, then the division by w.
  D3DXMATRIX world, view, projection;
  D3DXMatrixRotationZ(&world, kPi / 2);
  D3DXMatrixTranslation(&view, 1, 0, 2);
  D3DXMatrixPerspectiveOffCenterLH(&projection, -1, 1, -1, 1, 1, 3);
  // (3, -2, 1) turns to (2, 3, 1), moves to (3, 3, 3): the far top right.
  D3DXVECTOR3 corner(3, -2, 1), out;
  D3DXVec3Project(&out, &corner, &viewport, &projection, &view, &world);
  expectVectorNear(110, 20, 1.0f, out);
}
