// Viewport: its setters and its stored form.
#include "foundation/Viewport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MathTestSupport.h"

// After each setter a field of the other group is read too: the far depth after setRect, the width
// after setDepthRange.
TEST(Viewport, SettersTouchOnlyTheirFields) {
  Viewport v(1, 2, 640, 480, 0, 1);
  v.setRect(10, 20, 320, 240);
  EXPECT_EQ(10.0f, v.getX());
  EXPECT_EQ(20.0f, v.getY());
  EXPECT_EQ(320.0f, v.getWidth());
  EXPECT_EQ(240.0f, v.getHeight());
  EXPECT_EQ(1.0f, v.getMaxZ());
  v.setDepthRange(0.25f, 0.75f);
  EXPECT_EQ(0.25f, v.getMinZ());
  EXPECT_EQ(0.75f, v.getMaxZ());
  EXPECT_EQ(320.0f, v.getWidth());
}

TEST(Viewport, SerializesAsSixFloats) {
  Viewport written(1, 2, 640, 480, 0.25f, 0.75f);
  Viewport readBack;
  std::vector<unsigned char> bytes = roundTrip(written, readBack);
  // Six floats of four bytes make 24. Their order is x, y, width, height, near depth, far depth,
  // and the comparison below fails if two of them change places.
  ASSERT_EQ(24u, bytes.size());
  float fields[6];
  std::memcpy(fields, bytes.data(), 24);
  EXPECT_EQ((std::vector<float>{1, 2, 640, 480, 0.25f, 0.75f}), std::vector<float>(fields, fields + 6));
  EXPECT_EQ(640.0f, readBack.getWidth());
  EXPECT_EQ(0.75f, readBack.getMaxZ());
  EXPECT_EQ(2.0f, readBack.getY());
}
