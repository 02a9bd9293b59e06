// Quaternion: axis and angle, conversion to and from a matrix, the plane from
// three points, and the stored form.
#include "foundation/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "MathTestSupport.h"
#include "foundation/Matrix.h"
#include "foundation/Vector.h"

namespace {
constexpr float kPi = 3.14159265f;

void expectQuaternion(float x, float y, float z, float w, const Quaternion& q,
                      float tol = 1e-5f) {
  EXPECT_NEAR(x, q.x, tol);
  EXPECT_NEAR(y, q.y, tol);
  EXPECT_NEAR(z, q.z, tol);
  EXPECT_NEAR(w, q.w, tol);
}
}  // namespace

TEST(Quaternion, FieldsAndAxis) {
  Quaternion q;
  EXPECT_EQ(&q, &q.set(3, 0, 4, 9));
  EXPECT_FLOAT_EQ(5.0f, q.axisLength());
  Vector axis = q.getAxis();
  EXPECT_EQ(3.0f, axis.x);
  EXPECT_EQ(4.0f, axis.z);
  q.normalizeAxis();
  expectQuaternion(0.6f, 0, 0.8f, 9, q);
  q.set(0, 0, 5e-8f, 2).normalizeAxis();
  expectQuaternion(0, 1, 0, 2, q, 0.0f);
}

TEST(Quaternion, ToMatrixRotatesAboutTheAxis) {
  Matrix z;
  z.setRotationZ(kPi / 2);
  expectMatrixNear(z, Quaternion(0, 0, 1, kPi / 2).toMatrix());
  expectMatrixNear(z, Quaternion(0, 0, 3, kPi / 2).toMatrix());
  // No axis, no rotation: the library's cos(angle) on the diagonal.
  float c = std::cos(0.5f);
  expectMatrixNear(Matrix(c, 0, 0, 0, 0, c, 0, 0, 0, 0, c, 0, 0, 0, 0, 1),
                   Quaternion(0, 0, 0, 0.5f).toMatrix());
}

TEST(Quaternion, SetFromMatrixGivesAxisAndAngle) {
  Matrix z;
  z.setRotationZ(0.5f);
  Quaternion q;
  q.setFromMatrix(z);
  // The axis keeps the length sin(angle / 2).
  expectQuaternion(0, 0, std::sin(0.25f), 0.5f, q);

  q.setFromMatrix(Matrix());
  expectQuaternion(0, 0, 0, 0, q);

  // Back and forth about a skew axis reproduces the rotation.
  Quaternion original(0.3f, -0.5f, 0.8f, 1.2f);
  Matrix rotation = original.toMatrix();
  q.setFromMatrix(rotation);
  EXPECT_NEAR(1.2f, q.w, 1e-5f);
  EXPECT_NEAR(std::sin(0.6f), q.axisLength(), 1e-5f);
  expectMatrixNear(rotation, q.toMatrix());
}

TEST(Quaternion, PlaneFromPoints) {
  Quaternion q;
  EXPECT_EQ(&q, &q.setPlaneFromPoints(Vector(0, 0, 3), Vector(5, 0, 3), Vector(0, 2, 3)));
  expectQuaternion(0, 0, 1, -3, q);
  // Points in front of the normal lie on the positive side.
  Vector above(7, -1, 4);
  EXPECT_GT(q.x * above.x + q.y * above.y + q.z * above.z + q.w, 0.0f);
}

TEST(Quaternion, SerializesAsFourFloats) {
  Quaternion written(1, -2, 3.5f, 0.25f);
  Quaternion readBack;
  std::vector<unsigned char> bytes = roundTrip(written, readBack);
  ASSERT_EQ(16u, bytes.size());
  float w;
  std::memcpy(&w, bytes.data() + 12, 4);
  EXPECT_EQ(0.25f, w);
  expectQuaternion(1, -2, 3.5f, 0.25f, readBack, 0.0f);
}
