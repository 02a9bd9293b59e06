// Animation: timers, the position, rotation and coordinate interpolators, and
// the stored animation records.
#include <gtest/gtest.h>

#include "scene/CoordInterPolator.h"
#include "scene/PositionInterPolator.h"
#include "scene/RotationInterPolator.h"
#include "scene/Route.h"
#include "scene/Timer.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"

namespace {

// Each case starts the clock at 10, so time 11 in a cycle of 4 gives 1/4 = 0.25. A looping timer
// drops whole cycles: time 19 is 9/4 = 2.25 cycles, hence 0.25. A time before the start gives a
// negative fraction in both modes.
TEST(TimerTest, FractionsOverTime) {
  const struct {
    bool loop;
    double time;
    float fraction;
    float cycle;
  } cases[] = {
      {false, 11.0, 0.25f, 4}, {false, 9.0, -0.25f, 4}, {false, 14.0, 1.0f, 4}, {false, 20.0, 0.9999999f, 4},
      {true, 11.0, 0.25f, 4},  {true, 18.0, 0.0f, 4},    {true, 19.0, 0.25f, 4}, {true, 9.0, -0.25f, 4},
      // A cycle of no length: no division by zero; at the end, or standing still.
      {false, 10.0, 0.9999999f, 0}, {false, 11.0, 0.9999999f, 0}, {true, 10.0, 0.0f, 0}, {true, 11.0, 0.0f, 0},
  };
  for (const auto& c : cases) {
    Timer timer("clock");
    timer.setCycleInterval(c.cycle);
    timer.setLoop(c.loop);
    timer.start(10.0);
    timer.setTime(c.time);
    EXPECT_FLOAT_EQ(timer.getFraction(), c.fraction) << "loop " << c.loop << " time " << c.time << " cycle " << c.cycle;
  }
}

// A running timer would show 1.5 / 2 = 0.75 at the last step. After stop, setTime no longer moves
// the fraction, so the 0.5 from time 1.0 stays.
TEST(TimerTest, StoppedTimerKeepsItsLastFraction) {
  Timer timer;
  timer.setCycleInterval(2.0f);
  EXPECT_EQ(timer.getFraction(), 0.0f);  // never started
  timer.start(0.0);
  timer.setTime(1.0);
  EXPECT_FLOAT_EQ(timer.getFraction(), 0.5f);
  timer.stop();
  timer.setTime(1.5);
  EXPECT_FLOAT_EQ(timer.getFraction(), 0.5f);
}

void addThreeKeys(PositionInterPolator& p) {
  p.addKeyAndValue(0.2f, Vector(0, 0, 0));
  p.addKeyAndValue(0.6f, Vector(4, 0, 0));
  p.addKeyAndValue(0.8f, Vector(4, 2, 0));
}

TEST(PositionInterPolatorTest, ValuesAlongTheKeys) {
  const struct {
    float fraction;
    Vector value;
  } cases[] = {
      {0.2f, {0, 0, 0}},  {0.4f, {2, 0, 0}}, {0.7f, {4, 1, 0}}, {0.9f, {4, 2, 0}},  // the last key holds
      {0.1f, {4, 2, 0}},                                                             // below the first key
      {-0.5f, {4, 2, 0}},                                                            // negative: none found
      {1.0f, {4, 2, 0}},                                                             // signedFraction(1) = 0
  };
  for (const auto& c : cases) {
    PositionInterPolator p;
    addThreeKeys(p);
    Vector v = p.getValue(c.fraction);
    const Vector& expected = c.value;
    EXPECT_NEAR(v.x, expected.x, 1e-5f) << c.fraction;
    EXPECT_NEAR(v.y, expected.y, 1e-5f) << c.fraction;
  }
  // Without keys the value still has to be defined: x comes back as 0.
  PositionInterPolator empty;
  EXPECT_EQ(empty.getValue(0.5f).x, 0.0f);
}

TEST(PositionInterPolatorTest, FollowsItsTimerAndSkipsEmptySegments) {
  PositionInterPolator p;
  p.addKeyAndValue(0.0f, Vector(0, 0, 0));
  p.addKeyAndValue(0.5f, Vector(1, 0, 0));
  p.addKeyAndValue(0.5f, Vector(5, 0, 0));  // same fraction: an empty segment
  p.addKeyAndValue(1.0f, Vector(6, 0, 0));
  Timer timer;
  timer.setCycleInterval(1.0f);
  timer.start(0.0);
  p.setTimer(&timer);
  // The times jump back from 0.75 to 0.1, so the segment must be found in either direction. At 0.6
  // the segment from 0.5 to 1.0 is a fifth done: 5 + 0.2 * (6 - 5) = 5.2.
  const float times[] = {0.25f, 0.75f, 0.1f, 0.6f};
  const float expected[] = {0.5f, 5.5f, 0.2f, 5.2f};
  for (int i = 0; i < 4; ++i) {
    timer.setTime(static_cast<double>(times[i]));
    // With a timer set, its fraction replaces the argument. If the 0.0f passed here counted, each
    // result would be the first key's 0.
    EXPECT_NEAR(p.getValue(0.0f).x, expected[i], 1e-5f) << times[i];
  }
}

// The middle value is exactly halfway in time and space, so interpolating between the outer keys
// reproduces it and it can go. The former key 2 then moves down to index 1, where its z of 6 is
// found.
TEST(PositionInterPolatorTest, CollinearMiddleKeysAreRemoved) {
  PositionInterPolator p;
  p.addKeyAndValue(0.0f, Vector(0, 0, 0));
  p.addKeyAndValue(0.5f, Vector(1, 2, 3));
  p.addKeyAndValue(1.0f, Vector(2, 4, 6));
  DebugCapture capture;
  p.removeUnusedKeys();
  EXPECT_EQ(p.getKeyCount(), 2);
  EXPECT_EQ(p.getKeyValue(1).z, 6.0f);
  EXPECT_TRUE(capture.contains("Removed:1 unused position keys"));

  // Here the path turns from x to y at the middle key. Dropping that key would change the path, so
  // all three remain.
  PositionInterPolator bend;
  addThreeKeys(bend);
  bend.removeUnusedKeys();
  EXPECT_EQ(bend.getKeyCount(), 3);
}

// Equal key fractions: the quotients by zero are IEEE's, so a middle key on
// the fraction of the last kept one stays when its value moves (an infinite
// prediction) and goes when it does not (0 / 0), as do three equal fractions.
TEST(PositionInterPolatorTest, EqualKeyFractionsThinAsTheirQuotientsByZeroSay) {
  const struct {
    const char* what;
    float keys[3];
    float middleX;
    int kept;
  } cases[] = {
      {"repeated fraction, moved value", {0.0f, 0.0f, 1.0f}, 1.0f, 3},
      {"repeated fraction, same value", {0.0f, 0.0f, 1.0f}, 0.0f, 2},
      {"three equal fractions", {0.5f, 0.5f, 0.5f}, 1.0f, 2},
  };
  for (const auto& c : cases) {
    PositionInterPolator p;
    p.addKeyAndValue(c.keys[0], Vector(0, 0, 0));
    p.addKeyAndValue(c.keys[1], Vector(c.middleX, 0, 0));
    p.addKeyAndValue(c.keys[2], Vector(2, 0, 0));
    DebugCapture quiet;
    p.removeUnusedKeys();
    EXPECT_EQ(p.getKeyCount(), c.kept) << c.what;
  }
}

// The w of these keys is an angle in radians about the axis x, y, z, not a quaternion component.
// removeUnusedKeys also rewrites keys so that neighbours interpolate the short way, even when it
// removes none.
TEST(RotationInterPolatorTest, RepairsBeforeThinning) {
  RotationInterPolator r;
  r.addKeyAndValue(0.0f, Quaternion(0, 1, 0, 3.0f));
  // From 3 to -3 the angle would run back through 0, a turn of 6 radians. Adding a full turn makes
  // the second angle about 3.283, leaving a step of only 0.283.
  r.addKeyAndValue(1.0f, Quaternion(0, 1, 0, -3.0f));
  DebugCapture capture;
  r.removeUnusedKeys();
  ASSERT_EQ(r.getKeyCount(), 2);
  EXPECT_NEAR(r.getKeyValue(1).w, -3.0f + 6.2831855f, 1e-5f);  // unwrapped: turns through pi
  EXPECT_TRUE(capture.contains("Removed:0 unused rotation keys"));

  // A rotation by zero is the same about any axis, so the key may borrow its neighbour's. Keeping
  // the x axis would make the axis swing from x to z on the way to the second key.
  RotationInterPolator zero;
  zero.addKeyAndValue(0.0f, Quaternion(1, 0, 0, 0.0f));
  zero.addKeyAndValue(0.5f, Quaternion(0, 0, 1, 1.0f));
  zero.addKeyAndValue(1.0f, Quaternion(0, 0, 1, 1.5f));
  zero.removeUnusedKeys();
  EXPECT_EQ(zero.getKeyValue(0).z, 1.0f);  // the zero angle took the next axis
  EXPECT_EQ(zero.getKeyValue(0).x, 0.0f);

  RotationInterPolator flip;
  flip.addKeyAndValue(0.0f, Quaternion(0, 1, 0, 1.0f));
  // Negating both the axis and the angle leaves the rotation unchanged, so this key equals the
  // first. Interpolated as stored, the axis would pass through zero length halfway.
  flip.addKeyAndValue(1.0f, Quaternion(0, -1, 0, -1.0f));
  flip.removeUnusedKeys();
  EXPECT_EQ(flip.getKeyValue(1).y, 1.0f);  // the same rotation in the first key's hemisphere
  EXPECT_EQ(flip.getKeyValue(1).w, 1.0f);
}

// The axis midpoint (0.5, 0.5, 0) is scaled to unit length, giving 0.7071 twice, while the angle
// is the plain mean of 0 and 2. removeUnusedKeys is not called, so the zero-angle key still has
// its own x axis.
TEST(RotationInterPolatorTest, InterpolatesAxisAndAngleAndNormalises) {
  RotationInterPolator r;
  r.addKeyAndValue(0.0f, Quaternion(1, 0, 0, 0.0f));
  r.addKeyAndValue(1.0f, Quaternion(0, 1, 0, 2.0f));
  Quaternion q = r.getValue(0.5f);
  EXPECT_NEAR(q.x, 0.70710677f, 1e-6f);
  EXPECT_NEAR(q.y, 0.70710677f, 1e-6f);
  EXPECT_NEAR(q.w, 1.0f, 1e-6f);
}

// Values are stored set after set: four values over two keys make two coordinates per key.
// Halfway, coordinate 0 goes from x 0 to 2 and gives 1, and coordinate 1 goes from y 0 to 4 and
// gives 2. findSegment computes the state that getCoord then reads, so it must come first.
TEST(CoordInterPolatorTest, InterpolatesWholeSetsAndKeepsStateOutsideTheKeys) {
  CoordInterPolator c("morph");
  c.addKey(0.0f);
  c.addKey(1.0f);
  c.addKeyValue(Vector(0, 0, 0));
  c.addKeyValue(Vector(10, 0, 0));
  c.addKeyValue(Vector(2, 0, 0));
  c.addKeyValue(Vector(10, 4, 0));
  c.findSegment(0.5f);
  EXPECT_FLOAT_EQ(c.getCoord(0).x, 1.0f);
  EXPECT_FLOAT_EQ(c.getCoord(1).y, 2.0f);
  c.findSegment(-0.5f);  // no segment: the state stays
  EXPECT_FLOAT_EQ(c.getCoord(0).x, 1.0f);
  EXPECT_EQ(c.getCoord(7).x, 0.0f);  // an index the set does not hold
}

// Gives the record tests a directory for their files. GoogleTest builds a new fixture object for
// each test, so each gets its own dir member.
class AnimationRecordTest : public ::testing::Test {
 protected:
  String path(const char* name) { return String(dir.file(name).c_str()); }
  TempDir dir;
};

TEST_F(AnimationRecordTest, RecordsRoundTrip) {
  Timer timer("t");
  timer.setLoop(true);
  timer.setCycleInterval(2.5f);
  PositionInterPolator p;
  addThreeKeys(p);
  RotationInterPolator r("spin");
  r.addKeyAndValue(0.5f, Quaternion(0, 0, 1, 2));
  Route route("t", "spin", "fraction_changed", "set_fraction");
  {
    // The inner block ends the writer's life before the same path is opened for reading.
    wFile out(path("anim.bin"), true);
    timer.serialize(out);
    p.serialize(out);
    r.serialize(out);
    route.serialize(out);
  }
  wFile in(path("anim.bin"), false);
  Timer t2;
  PositionInterPolator p2;
  RotationInterPolator r2;
  Route route2;
  // All four records share one stream, so they must be imported in the order they were serialized.
  // A reader that takes too few or too many bytes would also spoil the records after it.
  t2.import(in);
  p2.import(in);
  r2.import(in);
  route2.import(in);
  EXPECT_FALSE(in.isDamaged());
  EXPECT_EQ(t2.getName(), "t");
  EXPECT_TRUE(t2.getLoop());
  EXPECT_EQ(t2.getCycleInterval(), 2.5f);
  ASSERT_EQ(p2.getKeyCount(), 3);
  EXPECT_EQ(p2.getKeyValue(2).y, 2.0f);
  EXPECT_EQ(r2.getKeyValue(0).w, 2.0f);
  EXPECT_EQ(route2.getToField(), "set_fraction");
}

TEST_F(AnimationRecordTest, CoordKeysRoundTripWithinTheQuantisation) {
  CoordKeys keys;
  const int perKey = 5;
  // From key to key, x moves by 0.37 and y by -1, while z rises to 1 at key 2 and falls back at
  // key 3. The deltas therefore include both signs and zero.
  for (int k = 0; k < 4; ++k) {
    keys.keys.add(k / 3.0f);
    for (int j = 0; j < perKey; ++j) keys.keyValues.add(Vector(j + k * 0.37f, j * 0.5f - k, k == 2 ? 1.0f : 0.0f));
  }
  {
    wFile out(path("keys.bin"), true);
    keys.serialize(out);
  }
  wFile in(path("keys.bin"), false);
  // The sum is 4 bytes for the number of keys, 16 for four key floats, two 4-byte counts, key 0 as
  // five full vectors (60), and for each later key 24 bytes plus one byte per component (39): 28 +
  // 60 + 117 = 205.
  EXPECT_EQ(in.size(true), 4 + 16 + 4 + 4 + perKey * 12 + 3 * (24 + perKey * 3));
  CoordKeys back;
  back.import(in);
  ASSERT_EQ(back.keyValues.getCount(), 4 * perKey);
  for (int j = 0; j < perKey; ++j) EXPECT_EQ(back.keyValues[j].x, keys.keyValues[j].x);  // key 0 exact
  for (int i = perKey; i < 4 * perKey; ++i) {
    // A step is 1/255 of the key's delta range; the error stays within it.
    EXPECT_NEAR(back.keyValues[i].x, keys.keyValues[i].x, 0.02f) << i;
    EXPECT_NEAR(back.keyValues[i].y, keys.keyValues[i].y, 0.02f) << i;
    EXPECT_NEAR(back.keyValues[i].z, keys.keyValues[i].z, 0.02f) << i;
  }
  EXPECT_TRUE(back.equals(back));
}

// The second key repeats the first, so its deltas are all 0 and their range has no width. The
// result is compared with equals, without the tolerance that quantised keys need.
TEST_F(AnimationRecordTest, RepeatedKeyIsRebuiltExactly) {
  CoordKeys keys;
  keys.keys.add(0.0f);
  keys.keys.add(1.0f);
  keys.keyValues.add(Vector(1.5f, -2.25f, 3));
  keys.keyValues.add(Vector(1.5f, -2.25f, 3));
  {
    wFile out(path("same.bin"), true);
    keys.serialize(out);
  }
  wFile in(path("same.bin"), false);
  CoordKeys back;
  back.import(in);
  EXPECT_TRUE(back.equals(keys));
}

TEST_F(AnimationRecordTest, DamagedKeySetIsRefused) {
  std::string file = dir.file("bad-keys.bin");
  // keys: one float; K = 2; C = a million coordinates the file does not hold.
  const unsigned char bytes[] = {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0x40, 0x42, 0x0F, 0};
  // The bytes are written with stdio because they contradict themselves, which serializing a real
  // key set would not produce. Read with the low byte first, the last four are 0x000F4240 =
  // 1000000.
  FILE* f = std::fopen(file.c_str(), "wb");
  std::fwrite(bytes, 1, sizeof(bytes), f);
  std::fclose(f);
  DebugCapture capture;
  wFile in(String(file.c_str()), false);
  CoordKeys back;
  back.import(in);
  EXPECT_TRUE(in.isDamaged());
  EXPECT_EQ(back.keyValues.getCount(), 0);
  // The one key float is present in the file, yet it must not survive: a refused set leaves both
  // arrays empty rather than half filled.
  EXPECT_EQ(back.keys.getCount(), 0);
}

}  // namespace
