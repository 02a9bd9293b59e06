// Frustum: its arguments and switches, and its stored form.
#include "foundation/Frustum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MathTestSupport.h"

// Checks that a frustum keeps its bounds and switches through its constructor, its setters and a
// trip through a file. Arguments come as left, bottom, right, top, near, far, while the file holds
// left, right, bottom, top, near, far. The first two tests use bounds that differ from each other,
// so a swapped pair shows.
TEST(Frustum, ArgumentOrderAndSwitches) {
  Frustum fresh;
  EXPECT_TRUE(fresh.getKeepAspect());
  EXPECT_FALSE(fresh.isRightHanded());

  Frustum f(-1, -2, 1, 2, 1, 100, false);
  EXPECT_EQ(-1.0f, f.getLeft());
  EXPECT_EQ(1.0f, f.getRight());
  EXPECT_EQ(-2.0f, f.getBottom());
  EXPECT_EQ(2.0f, f.getTop());
  EXPECT_EQ(1.0f, f.getNear());
  EXPECT_EQ(100.0f, f.getFar());
  EXPECT_FALSE(f.isOrthographic());
  EXPECT_TRUE(f.getKeepAspect());

  f.setKeepAspect(false);
  f.setRightHanded(true);
  // Both switches were moved off their defaults first: set puts the handedness back to false but
  // leaves keepAspect as it was.
  f.set(-3, -4, 3, 4, 2, 50, true);
  EXPECT_FALSE(f.isRightHanded());
  EXPECT_FALSE(f.getKeepAspect());
  EXPECT_TRUE(f.isOrthographic());
  EXPECT_EQ(-4.0f, f.getBottom());
  EXPECT_EQ(3.0f, f.getRight());

  f.setPerspective(true);
  EXPECT_FALSE(f.isOrthographic());
  f.setOrthographic(true);
  EXPECT_TRUE(f.isOrthographic());
  f.setBounds(-5, -6, 5, 6);
  f.setNearFar(0.5f, 9);
  EXPECT_EQ(-6.0f, f.getBottom());
  EXPECT_EQ(5.0f, f.getRight());
  EXPECT_EQ(0.5f, f.getNear());
  EXPECT_EQ(9.0f, f.getFar());
}

TEST(Frustum, StoredFormLeavesTheHandednessOut) {
  Frustum written(-1, -2, 1, 2, 1, 100, true);
  written.setKeepAspect(false);
  written.setRightHanded(true);
  Frustum readBack;
  std::vector<unsigned char> bytes = roundTrip(written, readBack);
  // Six floats of 4 bytes, then one byte each for orthographic and keepAspect: 24 + 2 = 26.
  ASSERT_EQ(26u, bytes.size());
  float fields[6];
  std::memcpy(fields, bytes.data(), 24);
  std::vector<float> stored(fields, fields + 6);
  EXPECT_EQ((std::vector<float>{-1, 1, -2, 2, 1, 100}), stored);
  EXPECT_EQ(1, bytes[24]);
  EXPECT_EQ(0, bytes[25]);

  EXPECT_EQ(-2.0f, readBack.getBottom());
  EXPECT_EQ(100.0f, readBack.getFar());
  EXPECT_TRUE(readBack.isOrthographic());
  EXPECT_FALSE(readBack.getKeepAspect());
  EXPECT_FALSE(readBack.isRightHanded());
}

TEST(Frustum, AnyNonZeroFlagByteReadsAsTrue) {
  TempDir dir;
  std::string path = dir.file("flags.bin");
  {
    wFile out(path.c_str(), true);
    float bounds[6] = {0, 0, 0, 0, 0, 0};
    // Neither byte is 1, so a reader that compares with 1 would fail here.
    unsigned char flags[2] = {0x7F, 0xFF};
    out.write(bounds, 24);
    out.write(flags, 2);
  }
  Frustum f;
  // The writer's block has ended by now, so its file is finished before it is read.
  wFile in(path.c_str(), false);
  f.import(in);
  EXPECT_TRUE(f.isOrthographic());
  EXPECT_TRUE(f.getKeepAspect());
}
