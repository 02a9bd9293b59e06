// The metaballs, the spiky tube, the dotted rings, the chrome water and the
// simulated strands, drawn headless with pictures of one colour: the passes
// each draws in and the regions it lights, then what each one's own clocks,
// steps and geometry do.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "effects/Effect15.h"
#include "effects/Effect23.h"
#include "effects/Effect25.h"
#include "effects/Effect32.h"
#include "effects/Effect9.h"
#include "effects/LoadingScreen.h"
#include "support/DrawerFixture.h"

namespace {

// The pictures the drawers load, all white; the generator seeded as the
// drawers' expectations were worked out with.
class DemoEffectsTest : public DrawerFixture {
 protected:
  void SetUp() override {
    DrawerFixture::SetUp();
    seedRandom(20240615u);
    for (const char* name : {"TUNNEL", "BUMP", "spikes", "chrome1"}) picture(name, Color(1, 1, 1, 1));
    Effect15::resetStepClock();
    Effect25::resetStepClock();
  }
  void TearDown() override {
    EXPECT_FALSE(sysIsQuitRequested()) << "no fatal error while drawing";
    DrawerFixture::TearDown();
  }
};

template <class E>
RefPtr<Effect> made(E* effect) {
  return RefPtr<Effect>(effect);
}

struct DrawerRow {
  const char* drawer;
  std::function<RefPtr<Effect>(Renderer*)> make;
  double time;
  Vector eye;
  Vector up;
  std::vector<int> drawnPasses;
  std::vector<int> skippedPasses;
  Region lit;
  Region clear;  // kNoRegion: nothing need stay clear
};

// A region is clear when no pixel is more than this away from the clear
// colour.
constexpr int kClear = 3;

constexpr Region kCentre{0.4f, 0.4f, 0.6f, 0.6f, "centre"};
constexpr Region kTopLeftCorner{0.0f, 0.0f, 0.1f, 0.1f, "top left corner"};
constexpr Region kNoRegion{0.0f, 0.0f, 0.0f, 0.0f, "none"};

bool isClear(const Frame& seen, const Region& r) {
  return (r.right <= r.left || r.bottom <= r.top) || seen.difference(r) <= kClear;
}

TEST_F(DemoEffectsTest, EachDrawerLightsItsRegionsInItsOwnPassesOnly) {
  const Vector yUp(0, 1, 0), zUp(0, 0, 1);
  const DrawerRow rows[] = {
      // At time 0 the balls sit on the +x, +y side and the light behind
      // them: seen from +z they are lit, upper left.
      {"metaballs", [](Renderer* r) { auto* e = new Effect9(r); e->init(); return made(e); }, 0.0,
       Vector(0, 0, 900), yUp, {1, 8, 16}, {2, 32, 17, 65}, {0.0f, 0.0f, 0.5f, 0.5f, "upper left"},
       {0.55f, 0.55f, 1.0f, 1.0f, "lower right"}},
      // From -z the same light is in front of them: only the glow pass,
      // whose light direction is reversed, lights the second layer.
      {"metaballs glow", [](Renderer* r) { auto* e = new Effect9(r); e->init(); return made(e); }, 0.0,
       Vector(0, 0, -900), yUp, {4}, {}, {0.5f, 0.0f, 1.0f, 0.5f, "upper right"},
       {0.0f, 0.55f, 0.45f, 1.0f, "lower left"}},
      {"spiky tube", [](Renderer* r) { auto* e = new Effect23(r); e->init(); return made(e); }, 1.0, Vector(0, 0, 0),
       yUp, {1, 16}, {2, 4, 8, 32, 17}, {0.0f, 0.0f, 1.0f, 0.15f, "top band"}, kNoRegion},
      {"dotted rings", [](Renderer* r) { auto* e = new Effect32(r); e->init(); return made(e); }, 0.0,
       Vector(0, 2500, 0), zUp, {1, 16}, {2, 4, 8, 32, 65}, kCentre, kTopLeftCorner},
      {"chrome water", [](Renderer* r) { auto* e = new Effect15(r); e->init(Vector(0, 0, 0)); return made(e); }, 0.5,
       Vector(0, 1200, 0), zUp, {1, 16, 2, 3, 2 | PassFlag::cubeFace(1)}, {4, 8, 32, 65}, kCentre, kTopLeftCorner},
      {"strands", [](Renderer* r) { auto* e = new Effect25(r); e->init(); return made(e); }, 1.0, Vector(0, 0, -600),
       yUp, {1, 16}, {2, 4, 8, 32}, kCentre, kTopLeftCorner},
  };
  for (const DrawerRow& row : rows) {
    Effect15::resetStepClock();
    Effect25::resetStepClock();
    RefPtr<Effect> effect = row.make(renderer.get());
    effect->setActive(true);
    effect->update(0.0);
    effect->update(row.time);
    const Vector origin(0, 0, 0);
    if (row.eye.length() == 0.0f) {
      renderer->setCameraMatrix(Matrix());
    } else {
      lookAt(row.eye, origin, row.up);
    }
    for (int pass : row.drawnPasses) {
      Frame seen = frame([&] { effect->render(nullptr, pass); });
      EXPECT_TRUE(seen.drawn(row.lit)) << row.drawer << ", pass " << pass;
      EXPECT_TRUE(isClear(seen, row.clear)) << row.drawer << ", pass " << pass;
    }
    for (int pass : row.skippedPasses) {
      Frame seen = frame([&] { effect->render(nullptr, pass); });
      EXPECT_TRUE(isClear(seen, region::whole)) << row.drawer << " draws nothing in pass " << pass;
    }
    effect->setActive(false);
    Frame seen = frame([&] { effect->render(nullptr, row.drawnPasses[0]); });
    EXPECT_TRUE(isClear(seen, region::whole)) << row.drawer << " draws nothing while inactive";
  }
}

// ---------------------------------------------------------------------------
// Spiky tube.

TEST_F(DemoEffectsTest, SpikyTubeSweepsItsSpikesAlongThePath) {
  RefPtr<Effect23> tube(new Effect23(renderer.get()));
  tube->init();
  Mesh& mesh = *tube->getMesh();
  EXPECT_EQ(mesh.vertices.getCount(), 90000);
  EXPECT_EQ(mesh.triangles.getCount(), 120000);
  // The first corner of the first spike lies on the wall of the unturned
  // start frame.
  EXPECT_NEAR((mesh.getVertex(0) - Vector(0, 450, 0)).length(), 0.0f, 1e-3f);
  const int around = tube->pointsAround();
  for (int spike : {0, 7, 1499}) {
    const int r = spike / 15, s = spike % 15;
    const Vector tip = mesh.getVertex(tube->vertexIndex(r, s, 2, 0));
    for (int m = 1; m < around; ++m) {
      EXPECT_NEAR((mesh.getVertex(tube->vertexIndex(r, s, 2, m)) - tip).length(), 0.0f, 1e-3f) << "spike " << spike;
    }
    // Lifted from the base's centre by 700/3 times the spike's scale (0.1 to 1.2).
    Vector base = mesh.getVertex(tube->vertexIndex(r, s, 0, 0)) + mesh.getVertex(tube->vertexIndex(r, s, 0, 5)) +
                  mesh.getVertex(tube->vertexIndex(r, s, 0, 10)) + mesh.getVertex(tube->vertexIndex(r, s, 0, 15));
    base.scale(0.25f);
    const float lift = (tip - base).length() / (700.0f / 3.0f);
    EXPECT_GT(lift, 0.09f) << "spike " << spike;
    EXPECT_LT(lift, 1.21f) << "spike " << spike;
  }
}

TEST_F(DemoEffectsTest, SpikyTubeRestartsAtTwentySecondsAndLongFramesNeverFreezeIt) {
  RefPtr<Effect23> tube(new Effect23(renderer.get()));
  tube->init();
  tube->update(0.0015);  // one step, at T = 0: no turn, two units along z
  EXPECT_TRUE(tube->getPathFrame().equals(Matrix(Vector(0, 0, 2))));
  for (int frame = 0; frame < 79; ++frame) tube->update(0.25);
  EXPECT_NEAR(tube->getStepClock(), 19.751, 1e-6) << "every whole step of the active time, the rest carried";
  EXPECT_FALSE(tube->getPathFrame().equals(Matrix()));

  // A frame of 5 s passes the restart: the ride starts over there and the
  // rest of the frame is dropped, the step clock not left ahead of the time.
  tube->update(5.0);
  EXPECT_DOUBLE_EQ(tube->getTime(), 0.0);
  EXPECT_DOUBLE_EQ(tube->getStepClock(), 0.0);
  EXPECT_TRUE(tube->getPathFrame().equals(Matrix()));
  tube->update(0.1);
  EXPECT_NEAR(tube->getStepClock(), 0.1, 1e-9);
  EXPECT_GT(tube->getPathFrame().getPosition().length(), 190.0f) << "the tube rides on after the restart";

  // The ordinary restart: the step whose time passes 20 s.
  for (int frame = 0; frame < 200; ++frame) tube->update(0.1);
  EXPECT_LT(tube->getTime(), 0.2);
  EXPECT_LE(tube->getStepClock(), tube->getTime());
}

// The live path steps its clock by 0.001 a step, the sums build swept the
// tube with: the ride keeps to the tube's centreline and restarts at the
// step past 20 s, never a step beyond the tube.
TEST_F(DemoEffectsTest, SpikyTubeStepsByAThousandthAndRestartsAtTheStepPastTwentySeconds) {
  const struct {
    const char* what;
    std::vector<double> frames;
    int steps;  // path steps since the (re)start
    bool restarted;
  } rows[] = {
      {"0.7 s: 700 steps", {0.7}, 700, false},
      {"10 s: on the tube at ring 50", {10.0}, 10000, false},
      {"20 s: the tube's last step taken", {20.0}, 20000, false},
      {"20.001 s at once: the step past 20 s restarts the ride", {20.001}, 0, true},
      {"20 s, then 0.002 s: restarted", {20.0, 0.002}, 0, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    RefPtr<Effect23> tube(new Effect23(renderer.get()));
    tube->init();
    for (double dt : row.frames) tube->update(dt);
    EXPECT_EQ(static_cast<int>(std::lround(tube->getStepClock() * 1000.0)), row.steps);
    EXPECT_EQ(tube->getTime() == 0.0, row.restarted);
    EXPECT_EQ(tube->getPathFrame().equals(Matrix()), row.restarted);
    if (row.steps % 200 != 0 || row.steps == 0 || row.restarted) continue;
    // The first spike of a ring stands on the wall at the path frame of
    // that ring's first step: the live frame is on the centreline there.
    const int ring = row.steps / 200;
    if (ring >= 100) continue;
    Vector wall(0.0f, 450.0f, 0.0f);
    wall.transformCoord(tube->getPathFrame());
    EXPECT_NEAR((wall - tube->getMesh()->getVertex(tube->vertexIndex(ring, 0, 0, 0))).length(), 0.0f, 1e-3f);
  }
}

TEST_F(DemoEffectsTest, SpikyTubeRendersWithItsOwnLightOnly) {
  RefPtr<Effect23> tube(new Effect23(renderer.get()));
  tube->init();
  PointLight other(renderer.get());
  const struct {
    int pass;
    bool active;
    bool tubeLightOn;
  } rows[] = {{1, true, true}, {16, true, true}, {4, true, false}, {1, false, false}};
  for (const auto& row : rows) {
    other.setEnabled(true);
    tube->setActive(row.active);
    frame([&] { tube->render(nullptr, row.pass); });
    EXPECT_FALSE(other.isEnabled()) << "pass " << row.pass << ": every render switches the lights off";
    EXPECT_EQ(tube->getLight()->isEnabled(), row.tubeLightOn) << "pass " << row.pass;
  }
}

// ---------------------------------------------------------------------------
// Dotted rings.

TEST_F(DemoEffectsTest, DottedRingsPaintSixteenBandsWithALoadingFrameEach) {
  debug.expectOnConsole(" - file not found:", "the loading screen's picture and font are not in this test's data");
  LoadingScreen::create(renderer.get());
  const int before = LoadingScreen::getCurrent()->getFrameCount();
  RefPtr<Effect32> rings(new Effect32(renderer.get()));
  rings->init();
  EXPECT_EQ(LoadingScreen::getCurrent()->getFrameCount() - before, 16);
  LoadingScreen::destroy();
  sysTakeQuitRequest();  // the loading screen's own picture and font are not in this data

  auto texel = [&](int q, int column, int row) {
    return rings->getRing(q)->getImage(0)->getPixels()[row * Effect32::kRingPictureSize + column];
  };
  EXPECT_EQ(texel(0, 128, 128), 0x7F7F7F7Fu) << "ring 0 holds the centre: brightness 0.5 in every channel";
  for (int q = 1; q < 16; ++q) EXPECT_EQ(texel(q, 128, 128), 0u) << "ring " << q;
  for (int q = 0; q < 16; ++q) {
    EXPECT_EQ(texel(q, 128, 0) != 0u, q == 15) << "edge midpoint, ring " << q;
    EXPECT_EQ(texel(q, 0, 0), 0u) << "corner, ring " << q;
    EXPECT_EQ(texel(q, 255, 255), 0u) << "corner, ring " << q;
  }
  EXPECT_EQ(rings->getMesh()->vertices.getCount(), 4);
  EXPECT_EQ(rings->getMesh()->triangles.getCount(), 2);
  // Ring i starts turning 0.06 i seconds after the effect's time starts.
  rings->update(0.3);
  EXPECT_TRUE(rings->ringPlacement(5).equals(Matrix()));
  EXPECT_FALSE(rings->ringPlacement(4).equals(Matrix()));
}

// ---------------------------------------------------------------------------
// Chrome water.

TEST_F(DemoEffectsTest, ChromeWaterStepsAtSixtyAndDropsTheRemainder) {
  RefPtr<Effect15> water(new Effect15(renderer.get()));
  water->init(Vector(0, 0, 0));
  EXPECT_EQ(water->getMesh()->vertices.getCount(), 2601);
  EXPECT_EQ(water->getMesh()->triangles.getCount(), 5000);
  const struct {
    double frame;
    int steps;
  } frames[] = {{0.0, 0}, {0.01, 0}, {0.01, 1}, {1.0, 59}, {1.0 / 30.0, 1}};
  int expected = 0;
  for (const auto& f : frames) {
    water->update(f.frame);
    expected += f.steps;
    EXPECT_EQ(water->getStepCount(), expected) << "frame " << f.frame;
  }
  water->setActive(false);
  water->update(1.0);
  EXPECT_EQ(water->getStepCount(), expected) << "inactive: no steps";
}

TEST_F(DemoEffectsTest, ChromeWaterRipplesSpreadFromADropAndStopAtTheBorder) {
  RefPtr<Effect15> water(new Effect15(renderer.get()));
  water->init(Vector(0, 0, 0));
  water->addDrop(Vector(0, 0, 0), Effect15::kDropRadius);
  water->addDrop(Vector(-500, 0, 499), Effect15::kDropRadius);  // clipped at the edge
  const int w = water->getWaveWidth();
  water->stepWaves();
  const int newest = water->getStepCount() & 1;
  EXPECT_LT(water->waveHeight(newest, 100, 100), 0.0f) << "the surface dips under a drop";
  for (int i = 0; i < 60; ++i) water->stepWaves();
  const int last = water->getStepCount() & 1;
  EXPECT_NE(water->waveHeight(last, 100 + 30, 100), 0.0f) << "the ring has spread";
  for (int i = 0; i < w; ++i) {
    EXPECT_EQ(water->waveHeight(last, i, 0), 0.0f);
    EXPECT_EQ(water->waveHeight(last, 0, i), 0.0f);
    EXPECT_EQ(water->waveHeight(last, w - 1, i), 0.0f);
  }
}

// ---------------------------------------------------------------------------
// Simulated strands.

TEST_F(DemoEffectsTest, StrandsStepAtSixtyAndKeepTheirLinkLength) {
  RefPtr<Effect25> strands(new Effect25(renderer.get()));
  strands->init();
  EXPECT_EQ(strands->getStrandCount(), 140);
  EXPECT_EQ(strands->getMesh()->vertices.getCount(), 5600);
  EXPECT_EQ(strands->getMesh()->triangles.getCount(), 5320);
  strands->update(0.0);
  // 1.8 steps a frame: one runs, the rest is dropped (carried, five frames
  // would make nine steps); 2.1 steps a frame: two.
  for (int frame = 1; frame <= 5; ++frame) {
    strands->update(0.03);
    EXPECT_EQ(strands->getStepCount(), frame);
  }
  for (int frame = 1; frame <= 3; ++frame) {
    strands->update(0.035);
    EXPECT_EQ(strands->getStepCount(), 5 + 2 * frame);
  }
  for (int s : {0, 77, 139}) {
    for (int k = 1; k < 20; ++k) {
      EXPECT_NEAR((strands->getPoint(s, k) - strands->getPoint(s, k - 1)).length(), 9.0f, 1e-3f);
    }
  }
  strands->setActive(false);
  strands->update(1.0);
  EXPECT_EQ(strands->getStepCount(), 11);
  EXPECT_NEAR(strands->getTime(), 0.255, 1e-9);
}

}  // namespace
