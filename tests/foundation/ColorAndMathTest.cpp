// Color (packing, clamping, stored form) and the math functions: the sine
// table, random numbers, float helpers and quotients by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/Color.h"
#include "foundation/MathFunctions.h"
#include "foundation/wFile.h"
#include "support/TempDir.h"

namespace {

// Checks colours for packing, clamping and storing, and the math functions against known values
// and ranges. The math tests share a fixture that calls initMath once, ahead of the first of them,
// since fastSin is compared with entries of sinTable.
TEST(ColorTest, PacksToArgb) {
  // Alpha takes the top byte, then red, green and blue. Fractions are cut off: 0.5 * 255 is 127.5
  // and packs as 7F, not 80.
  EXPECT_EQ(Color(1, 0.5f, 0, 1).toARGB(), 0xFFFF7F00u);
  EXPECT_EQ(Color(0, 0, 0, 0).toARGB(), 0u);
  EXPECT_EQ(Color(0.2f, 0.4f, 0.6f, 0.8f).toARGB(), 0xCC336699u);
}

TEST(ColorTest, ClampHandlesNegativeLargeAndNaN) {
  Color c(-0.5f, 1.5f, 0.25f, 2.0f);
  c.clamp();
  EXPECT_EQ(c.r, 0.0f);
  EXPECT_EQ(c.g, 1.0f);
  EXPECT_EQ(c.b, 0.25f);
  EXPECT_EQ(c.a, 1.0f);
  // Comparisons with NaN are false, so a clamp made only of "below 0" and "above 1" tests would
  // let it through; it has to come out as 0.
  Color n(std::nanf(""), 0, 0, 0);
  n.clamp();
  EXPECT_EQ(n.r, 0.0f);
}

TEST(ColorTest, SerializesAsSixteenBytes) {
  TempDir dir;
  String path(dir.file("c.bin").c_str());
  {
    wFile out(path, true);
    Color(0.1f, 0.2f, 0.3f, 0.4f).serialize(out);
  }
  wFile in(path, false);
  EXPECT_EQ(in.size(true), 16);
  Color back;
  back.import(in);
  // Exact equality is right here, since the floats are stored as their own bytes.
  EXPECT_EQ(back.r, 0.1f);
  EXPECT_EQ(back.a, 0.4f);
}

class MathTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initMath(); }
};

TEST_F(MathTest, SineTableAndFastSin) {
  const struct {
    float angle;
    float value;
  } cases[] = {{0.0f, 0.0f}, {1.5707964f, 1.0f}, {-1.5707964f, -1.0f}, {3.1415927f, 0.0f}, {kTwoPi, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(fastSin(c.angle), c.value, 1e-4f) << c.angle;
  // A full turn has 65536 steps, so a quarter turn is index 16384; minus a quarter wraps round to
  // 65536 - 16384 = 49152.
  EXPECT_EQ(fastSin(1.5707964f), sinTable[16384]);
  EXPECT_EQ(fastSin(-1.5707964f), sinTable[49152]);
  // The table step: fastSin and a true sine agree to within 2*pi/65536.
  for (float x = -20.0f; x < 20.0f; x += 0.37f) EXPECT_NEAR(fastSin(x), std::sin(x), 2e-4f) << x;
  EXPECT_NEAR(fastCos(0.0f), 1.0f, 1e-6f);
}

TEST_F(MathTest, RandomNumbersStayInRange) {
  // A fixed seed makes every run draw the same numbers, so the checks for both end values cannot
  // fail by chance. 200000 draws give each of the 32768 values about six turns.
  seedRandom(12345);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 200000; ++i) {
    int r = nextRandom();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    sawLow |= r == 0;
    sawHigh |= r == 32767;
  }
  EXPECT_TRUE(sawLow);
  EXPECT_TRUE(sawHigh);  // randomFloat can reach exactly 0 and exactly 1
  for (int i = 0; i < 1000; ++i) {
    float f = randomFloat();
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
    ASSERT_EQ(randomInt(1), 0);
    int small = randomInt(10);
    ASSERT_GE(small, 0);
    ASSERT_LT(small, 10);
    // This range is larger than the 32768 values a single nextRandom can give.
    int large = randomInt(1000000);
    ASSERT_GE(large, 0);
    ASSERT_LT(large, 1000000);
  }
}

TEST_F(MathTest, FloatHelpers) {
  // The result takes the sign of the divisor, where std::fmod would return -0.5.
  EXPECT_FLOAT_EQ(positiveModulo(-0.5f, 2.0f), 1.5f);
  EXPECT_FLOAT_EQ(positiveModulo(5.0f, 2.0f), 1.0f);
  EXPECT_FLOAT_EQ(absFloor(-0.3f), 0.0f);
  EXPECT_FLOAT_EQ(absFloor(2.7f), 2.0f);
  // The sign is dropped before rounding down: -2.7 gives 2, neither -2 nor -3. signedFraction
  // below keeps the sign instead.
  EXPECT_FLOAT_EQ(absFloor(-2.7f), 2.0f);
  EXPECT_FLOAT_EQ(signedFraction(3.0f), 0.0f);
  EXPECT_FLOAT_EQ(signedFraction(-1.25f), -0.25f);
  EXPECT_EQ(floatBits(1.0f), 0x3F800000u);
  EXPECT_EQ(absInt(-3), 3);
  EXPECT_FLOAT_EQ(absFloat(-2.5f), 2.5f);
}

// The quotients of IEEE arithmetic, also by zero, where dividing would be
// undefined in C++.
TEST_F(MathTest, IeeeQuotientsByZero) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(ieeeQuotient(6.0f, 3.0f), 2.0f);
  EXPECT_EQ(ieeeQuotient(1.0f, 0.0f), inf);
  EXPECT_EQ(ieeeQuotient(-1.0f, 0.0f), -inf);
  // The sign of the zero counts, although -0.0f == 0.0f is true; a plain comparison with zero
  // cannot choose the right infinity.
  EXPECT_EQ(ieeeQuotient(1.0f, -0.0f), -inf);
  EXPECT_EQ(ieeeQuotient(-2.0f, -0.0f), inf);
  EXPECT_TRUE(std::isnan(ieeeQuotient(0.0f, 0.0f)));
  EXPECT_TRUE(std::isnan(ieeeQuotient(std::nanf(""), 0.0f)));
}

}  // namespace
