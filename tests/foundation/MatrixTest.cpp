// Matrix: construction, rotations, products, inversion, look-at, reflections,
// projections from a frustum, and the stored form.
#include "foundation/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "MathTestSupport.h"
#include "foundation/Frustum.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "support/DebugCapture.h"

namespace {
constexpr float kPi = 3.14159265f;

// A default Matrix is the identity, so an all-zero one has to be spelled out. Tests use it where a
// leftover 1 on the diagonal would hide an element that was never written.
Matrix zeros() { return Matrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }

// Invertible, with a position row of (1, 2, 3) and a fourth column of (0.5, 0, 1, 1), so an
// operation that wrongly touches either of them changes a value the tests compare.
Matrix sample() { return Matrix(2, 1, 0, 0.5f, -1, 3, 1, 0, 0.5f, 0, 4, 1, 1, 2, 3, 1); }

// transformCoord changes the vector in place. Taking v by value gives it a copy to work on and
// lets callers pass temporaries.
Vector transformed(Vector v, const Matrix& m) {
  v.transformCoord(m);
  return v;
}

void expectVector(float x, float y, float z, const Vector& v, float tol = 1e-5f) {
  EXPECT_NEAR(x, v.x, tol);
  EXPECT_NEAR(y, v.y, tol);
  EXPECT_NEAR(z, v.z, tol);
}
}  // namespace

TEST(Matrix, ConstructionAndCopies) {
  Matrix identity;
  // The diagonal of a 4x4 matrix stored row by row lies at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, identity.m[i]);
  Matrix rowByRow(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<float>(i + 1), rowByRow.m[i]);
  Matrix translation(Vector(4, 5, 6));
  expectVector(4, 5, 6, translation.getPosition(), 0.0f);
  EXPECT_EQ(1.0f, translation.m[15]);

  // Values copy every field, the reference count included.
  rowByRow.addRef();
  Matrix copy(rowByRow);
  // The 1 is copied from rowByRow and stands for no holder of the copy. The release below lowers
  // only the count of rowByRow.
  EXPECT_EQ(1, copy.getRefCount());
  EXPECT_TRUE(copy.equals(rowByRow));
  rowByRow.release();
}

TEST(Matrix, RotationsReplaceTheWholeMatrix) {
  Matrix m;
  m.setPosition(5, 6, 7);
  m.setRotationZ(kPi / 2);
  // The exact zero shows that setRotationZ wiped the position (5, 6, 7) set just before. A
  // position therefore has to be set after the rotation, as the next step does.
  expectVector(0, 0, 0, m.getPosition(), 0.0f);
  expectVector(0, 1, 0, transformed(Vector(1, 0, 0), m));
  m.setPosition(Vector(5, 6, 7));
  // The rotation is kept by setPosition and applied before the translation: (1, 0, 0) turns into
  // (0, 1, 0), and adding (5, 6, 7) gives (5, 7, 7).
  expectVector(5, 7, 7, transformed(Vector(1, 0, 0), m));

  m.setRotationX(kPi / 2);  // y turns into z
  expectVector(0, 0, 1, transformed(Vector(0, 1, 0), m));
  m.setRotationY(kPi / 2);  // z turns into x
  expectVector(1, 0, 0, transformed(Vector(0, 0, 1), m));
  m.setTranslation(Vector(1, 2, 3));
  EXPECT_TRUE(m.equals(Matrix(Vector(1, 2, 3))));
}

TEST(Matrix, RotationAxisNormalisesTheAxisFirst) {
  Matrix m;
  m.setRotationAxis(Vector(0, 0, 7), kPi / 2);
  Matrix z;
  z.setRotationZ(kPi / 2);
  expectMatrixNear(z, m);
  // A zero axis becomes the y axis.
  m.setRotationAxis(Vector(0, 0, 0), kPi / 2);
  Matrix y;
  y.setRotationY(kPi / 2);
  expectMatrixNear(y, m);
}

TEST(Matrix, MultiplyAppliesThisMatrixFirst) {
  Matrix t(Vector(1, 0, 0));
  Matrix r;
  r.setRotationZ(kPi / 2);
  // Vectors are rows, so the left factor acts first. In t * r the origin moves to (1, 0, 0) and is
  // then turned to (0, 1, 0); in r * t the turn leaves the origin where it is and only the move
  // shows.
  expectVector(0, 1, 0, (t * r).getPosition());
  expectVector(1, 0, 0, (r * t).getPosition());
  Matrix m = t;
  EXPECT_EQ(&m, &(m *= r));
  expectMatrixNear(t * r, m);
  m = t;
  m.multiply(r);
  expectMatrixNear(t * r, m);
}

TEST(Matrix, InvertAndTheSingularCase) {
  Matrix m = sample();
  Matrix inverse = m;
  inverse.invert();
  expectMatrixNear(Matrix(), m * inverse);
  Matrix singular = zeros();
  // With a single non-zero element the determinant is 0. invert then leaves the matrix as it was,
  // so a caller can't tell from the result alone that there was no inverse.
  singular.m[0] = 1;
  singular.invert();
  expectMatrixNear(Matrix(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), singular, 0.0f);
}

TEST(Matrix, LookAtPlacesAnObjectAtTheEye) {
  Matrix m;
  // Looking along +z with y up needs no rotation, so just the eye position remains. It is not
  // negated: this matrix places an object in the world, unlike a view matrix, which would move the
  // world by (-1, -2, -3).
  m.setLookAt(Vector(1, 2, 3), Vector(1, 2, 10), Vector(0, 1, 0));
  expectMatrixNear(Matrix(Vector(1, 2, 3)), m);

  // Facing +x: the local z axis runs along world x, the translation is the eye.
  m.setLookAt(Vector(0, 0, 2), Vector(10, 0, 2), Vector(0, 1, 0));
  expectVector(0, 0, 2, m.getPosition());
  expectVector(1, 0, 2, transformed(Vector(0, 0, 1), m));
  expectVector(0, 1, 2, transformed(Vector(0, 1, 0), m));
  // Local x ends up along world -z: (0, 0, 2) plus (0, 0, -1) is (0, 0, 1).
  expectVector(0, 0, 1, transformed(Vector(1, 0, 0), m));
}

TEST(Matrix, ReflectionInAPlaneAndThroughThreePoints) {
  Matrix m;
  m.setReflection(Quaternion(0, 2, 0, -4));  // y = 2, not normalised
  // The plane 2y - 4 = 0 must be scaled to unit length before distances are right: y = 5 lies 3
  // above 2 and lands 3 below it, at -1.
  expectVector(1, -1, 3, transformed(Vector(1, 5, 3), m));
  m.setReflectionFromPoints(Vector(0, 0, 1), Vector(1, 0, 1), Vector(0, 1, 1));  // z = 1
  expectVector(4, 5, -1, transformed(Vector(4, 5, 3), m));
}

TEST(Matrix, ElementwiseOperations) {
  Matrix m = sample();
  // Only the upper left 3x3 part changes sign; the fourth column and the position row stay.
  // scaleBasis below keeps to the same nine elements.
  m.negateBasis();
  expectMatrixNear(Matrix(-2, -1, 0, 0.5f, 1, -3, -1, 0, -0.5f, 0, -4, 1, 1, 2, 3, 1), m, 0.0f);
  m = sample();
  m.scaleBasis(2);
  expectMatrixNear(Matrix(4, 2, 0, 0.5f, -2, 6, 2, 0, 1, 0, 8, 1, 1, 2, 3, 1), m, 0.0f);
  m = sample();
  // Unlike scaleBasis, scale also multiplies the position, (1, 2, 3) to (2, 4, 6), while the
  // fourth column keeps 0.5, 0, 1, 1.
  m.scale(2);
  expectMatrixNear(Matrix(4, 2, 0, 0.5f, -2, 6, 2, 0, 1, 0, 8, 1, 2, 4, 6, 1), m, 0.0f);
  Matrix scaled;
  scaled.scale(3);
  expectMatrixNear(Matrix(3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1), scaled, 0.0f);

  m = zeros();
  // The 9 and the 8 mark places outside the 3x3 part. Both survive copyRotation, and nothing of
  // the sample's fourth column or position row comes across.
  m.m[3] = 9;
  m.m[12] = 8;
  m.copyRotation(sample());
  expectMatrixNear(Matrix(2, 1, 0, 9, -1, 3, 1, 0, 0.5f, 0, 4, 0, 8, 0, 0, 0), m, 0.0f);
}

TEST(Matrix, NormalizeBasisNormalisesRowsThenColumns) {
  // Rows first: (3, 0, 4) -> (0.6, 0, 0.8); a zero row becomes (0, 1, 0).
  Matrix m(3, 0, 4, 7, 0, 0, 0, 7, 0, 0, 2, 7, 1, 2, 3, 7);
  m.normalizeBasis();
  // Then the columns (0.6, 0, 0), (0, 1, 0), (0.8, 0, 1).
  float c = 1.0f / std::sqrt(1.64f);
  expectMatrixNear(Matrix(1, 0, 0.8f * c, 7, 0, 1, 0, 7, 0, 0, c, 7, 1, 2, 3, 7), m);
}

TEST(Matrix, EqualityTolerance) {
  struct Case {
    float delta;
    bool equal;
  };
  // The limit lies between 1e-7 and 2e-7 and applies to the size of the difference, whatever its
  // sign. Putting the delta at the first, an inner and the last element shows that the fourth
  // column and row count too.
  std::vector<Case> cases = {{0.0f, true}, {1e-7f, true}, {-1e-7f, true}, {2e-7f, false}};
  for (const Case& k : cases) {
    for (int i : {0, 7, 15}) {
      Matrix a = zeros();
      Matrix b = zeros();
      b.m[i] = k.delta;
      EXPECT_EQ(k.equal, a.equals(b)) << k.delta << " at " << i;
      EXPECT_EQ(!k.equal, a.notEquals(b)) << k.delta << " at " << i;
    }
  }
}

TEST(Matrix, ProjectionFromAFrustum) {
  Frustum ortho(-1, -1, 1, 1, 1, 1000, true);
  ortho.setKeepAspect(false);
  Matrix m = sample();
  // With the aspect switched off, 1.5 has no influence and both axes get the same scale. The tight
  // tolerance is needed because the depth terms are only about 0.001.
  m.setProjection(ortho, 1.5f);
  expectMatrixNear(Matrix(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.0f / 999, 0, 0, 0, 1.0f / 999, 1), m,
                   1e-7f);

  // The vertical bounds are re-centred: 0..2 behaves as -1..1.
  Frustum shifted(-1, 0, 1, 2, 1, 100, false);
  Frustum centred(-1, -1, 1, 1, 1, 100, false);
  Matrix a, b;
  a.setProjection(shifted, 1.0f);
  b.setProjection(centred, 1.0f);
  expectMatrixNear(b, a, 0.0f);

  // A kept aspect stretches the vertical bounds: -1..1 times 2 is -2..2.
  Frustum tall(-1, -2, 1, 2, 1, 100, false);
  Frustum keep(-1, -1, 1, 1, 1, 100, false);
  // A frustum keeps its aspect unless told otherwise, so no call is needed here. Once it is
  // switched off below, the aspects 2 and 1 give the same matrix.
  a.setProjection(keep, 2.0f);
  b.setProjection(tall, 1.0f);
  expectMatrixNear(b, a, 0.0f);
  keep.setKeepAspect(false);
  a.setProjection(keep, 2.0f);
  b.setProjection(keep, 1.0f);
  expectMatrixNear(b, a, 0.0f);
}

// No volume, no projection: the identity instead of a division by zero,
// for an unset frustum (all 0) and for each pair of bounds that meet.
TEST(Matrix, AFrustumWithoutVolumeProjectsAsTheIdentity) {
  struct Case {
    const char* what;
    Frustum frustum;
    float aspect;
  } cases[] = {
      {"not set yet", Frustum(), 0.75f},
      {"left = right", Frustum(1, -1, 1, 1, 1, 100, false), 1.0f},
      {"bottom = top", Frustum(-1, 1, 1, 1, 1, 100, true), 1.0f},
      {"near = far", Frustum(-1, -1, 1, 1, 5, 5, false), 1.0f},
      {"a kept aspect of 0", Frustum(-1, -1, 1, 1, 1, 100, false), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from the sample rather than the identity proves that setProjection writes the
    // identity and does not just return early.
    Matrix m = sample();
    m.setProjection(c.frustum, c.aspect);
    expectMatrixNear(Matrix(), m, 0.0f);
  }
}

TEST(Matrix, ProjectionHandedness) {
  Frustum f(-1, -1, 1, 1, 1, 3, false);
  Matrix m;
  m.setProjection(f, 1.0f);  // left-handed: w = +z
  EXPECT_EQ(1.0f, m.m[11]);
  // With near 1 and far 3 the depth scale is f / (f - n) = 3 / 2 = 1.5. Right-handed flips its
  // sign, while the offset in m[14] is -n * f / (f - n) = -1.5.
  EXPECT_FLOAT_EQ(1.5f, m.m[10]);
  f.setRightHanded(true);
  m.setProjection(f, 1.0f);  // right-handed: w = -z
  EXPECT_EQ(-1.0f, m.m[11]);
  EXPECT_FLOAT_EQ(-1.5f, m.m[10]);
  EXPECT_FLOAT_EQ(-1.5f, m.m[14]);

  // Orthographic right-handed: depth scale negative, the offset still n / (f - n).
  f.set(-1, -1, 1, 1, 1, 3, true);
  f.setRightHanded(true);
  m.setProjection(f, 1.0f);
  // Orthographic depth scales by 1 / (f - n) = 1 / 2, negated for right-handed, and the offset is
  // 1 / 2 as well.
  EXPECT_FLOAT_EQ(-0.5f, m.m[10]);
  EXPECT_FLOAT_EQ(0.5f, m.m[14]);
  EXPECT_FLOAT_EQ(2.0f, m.m[0]);
}

TEST(Matrix, PrintTracesColumnByColumn) {
  DebugCapture capture;
  Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -16).print("world");
  // Each line holds one column, so elements 0, 4, 8 and 12 (1, 5, 9, 13) come first. The
  // comparison is exact and also fails on an extra trace line.
  std::vector<std::string> expected = {
      "Matrix:world",
      "m[0 - 3][0]:1.0000,5.0000,9.0000,13.0000",
      "m[0 - 3][1]:2.0000,6.0000,10.0000,14.0000",
      "m[0 - 3][2]:3.0000,7.0000,11.0000,15.0000",
      "m[0 - 3][3]:4.0000,8.0000,12.0000,-16.0000",
  };
  EXPECT_EQ(expected, capture.lines());
}

TEST(Matrix, SerializesAsSixteenFloats) {
  Matrix written(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  Matrix readBack = zeros();
  std::vector<unsigned char> bytes = roundTrip(written, readBack);
  // 16 floats of 4 bytes leave no room for a header or for the reference count, so neither is
  // stored. The last float starts at byte 15 * 4 = 60.
  ASSERT_EQ(64u, bytes.size());
  float first;
  float last;
  std::memcpy(&first, bytes.data(), 4);
  std::memcpy(&last, bytes.data() + 60, 4);
  EXPECT_EQ(1.0f, first);
  EXPECT_EQ(16.0f, last);
  expectMatrixNear(written, readBack, 0.0f);
}

TEST(Matrix, ImportFromACutFileMarksItDamaged) {
  TempDir dir;
  std::string path = dir.file("cut.bin");
  {
    // The inner scope ends the writer before the file is opened again for reading.
    wFile out(path.c_str(), true);
    Vector(1, 2, 3).serialize(out);  // 12 of the 64 bytes
  }
  Matrix m;
  wFile in(path.c_str(), false);
  m.import(in);
  EXPECT_TRUE(in.isDamaged());
  EXPECT_EQ(1.0f, m.m[0]);
  // m started as the identity with 1 in m[15], so the 0 shows that import overwrites elements past
  // the cut with zero instead of leaving their old values.
  EXPECT_EQ(0.0f, m.m[15]);
}
