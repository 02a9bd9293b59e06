// The effects only the effect test part shows: the L-system tree, the merged
// spheres, the picture sprites, the plasma landscape, the cloth and the
// flags, the colliding boxes and the fur shells. Their rules (expansion
// counts, fixed steps, link lengths, collisions, table values, the faults
// they mend) on the objects themselves, and one table of drawer, clock time
// and pass flags against probe regions, headless with pixels read back.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "effects/Effect14.h"
#include "effects/Effect26.h"
#include "effects/Effect27.h"
#include "effects/Effect28.h"
#include "effects/Effect3.h"
#include "effects/Effect31.h"
#include "effects/Effect7.h"
#include "effects/Effect8.h"
#include "rendering/DeviceMaterial.h"
#include "rendering/Light.h"
#include "support/DrawerFixture.h"

namespace {

// A flat square of 20 x 20 units facing -z, without a material.
const char* const kSquare =
    "DEF square Transform { children [ Shape { geometry IndexedFaceSet { "
    "coord Coordinate { point [ -10 -10 0, 10 -10 0, 10 10 0, -10 10 0 ] } "
    "coordIndex [ 0 1 2 -1, 0 2 3 -1 ] solid FALSE } } ] }\n";

std::string sphereNode(const std::string& name, float y) {
  return "DEF " + name + " Transform { translation 0 " + std::to_string(y) +
         " 0 children [ Shape { geometry Sphere { radius 1 } } ] }\n";
}

class TestBenchEffectsTest : public DrawerFixture {
 protected:
  void SetUp() override {
    DrawerFixture::SetUp();
    Effect27::resetFlight();
  }
  template <class E>
  RefPtr<E> make() {
    return RefPtr<E>(new E(renderer.get()));
  }
  void writeFlagObject(const std::vector<std::string>& spheres) {
    std::string vrml = "#VRML V2.0 utf8\n";
    float y = 0.0f;
    for (const std::string& name : spheres) vrml += sphereNode(name, y += 10.0f);
    object("flag", vrml);
  }
};

TEST_F(TestBenchEffectsTest, TreeExpandsToItsPrismsTurnsAndBlossoms) {
  object("blossom", kSquare);
  auto tree = make<Effect3>();
  tree->init();
  // 1 + 11 + 121 + 1331 segments of six corners; ten turns per production.
  EXPECT_EQ(tree->getCachedTurnCount(), 1330);
  EXPECT_EQ(tree->getTurnCounter(), 1330);
  EXPECT_EQ(tree->getBlossomCount(), 1331);
  EXPECT_EQ(tree->getMesh()->vertices.getCount(), 8784);
  EXPECT_EQ(tree->getMesh()->triangles.getCount(), 8784);

  // Later generations read the cache where it was written and add nothing;
  // at time 0 there is no sway, so the tree is the same.
  std::vector<Vector> first(tree->getMesh()->vertices.at(0), tree->getMesh()->vertices.at(0) + 8784);
  const Vector turn7 = tree->getCachedTurn(7);
  tree->generate(false);
  EXPECT_EQ(tree->getCachedTurnCount(), 1330);
  ASSERT_EQ(tree->getMesh()->vertices.getCount(), 8784);
  for (int i = 0; i < 8784; ++i) {
    ASSERT_NEAR((tree->getMesh()->vertices[i] - first[i]).length(), 0.0f, 1e-3f) << "vertex " << i;
  }
  // With time the sway moves the tips but keeps the cache and the counts.
  tree->update(2.0);
  tree->generate(false);
  EXPECT_EQ(tree->getMesh()->vertices.getCount(), 8784);
  EXPECT_EQ(tree->getCachedTurn(7).x, turn7.x);
  EXPECT_GT((tree->getMesh()->vertices[8783] - first[8783]).length(), 0.1f);
}

TEST_F(TestBenchEffectsTest, MergedSpheresBuildOnceAndBulgeOnlyTowardsNearNeighbours) {
  picture("HIMMEL", Color(1, 1, 1, 1));
  auto spheres = make<Effect8>();
  spheres->init();
  const Vector first = spheres->sphereCentre(0);
  EXPECT_NEAR(first.x, 0.0f, 1e-3f);
  EXPECT_NEAR(first.y, 400.0f, 1e-2f);
  EXPECT_NEAR(first.z, 550.0f, 1e-2f);
  EXPECT_EQ(spheres->getMesh()->vertices.getCount(), 15180);
  EXPECT_EQ(spheres->getMesh()->triangles.getCount(), 29040);
  // No vertex leaves its sphere by more than the largest pull (5.2 % of the
  // farthest centre distance), and the display is built at the first
  // drawing only.
  for (int v = 0; v < 15180; ++v) {
    const Vector centre = spheres->sphereCentre(v / (22 * 23));
    ASSERT_LT((spheres->getMesh()->vertices[v] - centre).length(), 40.0f + 0.73f / 14.0f * 1600.0f * 30.0f);
  }
  EXPECT_EQ(spheres->getDisplayBuildCount(), 0);
  frame([&] {
    spheres->render(nullptr, 1);
    spheres->render(nullptr, 1);
  });
  EXPECT_EQ(spheres->getDisplayBuildCount(), 1);
}

TEST_F(TestBenchEffectsTest, PictureSpritesLaunchMoveAndDieOnTheFixedClock) {
  for (const char* name : {"aTeam", "tolBrek", "knight"}) picture(name, Color(1, 1, 1, 1));
  lookAt(Vector(0, 100, -100000), Vector(0, 100, 0));
  auto sprites = make<Effect7>();
  sprites->init();
  sprites->update(0.05);  // three steps, the remainder carried
  EXPECT_EQ(sprites->getStepCount(), 3);
  ASSERT_EQ(sprites->getSlotCount(), 1);
  // Launched straight at the camera: the direction stays, 3 units a step.
  PictureSprite* first = sprites->getSprite(0);
  EXPECT_NEAR(first->position.z, -9.0f, 1e-3f);
  EXPECT_NEAR(first->direction.z, -1.0f, 1e-5f);
  EXPECT_EQ(first->age, 3);
  for (int i = 3; i < 301; ++i) sprites->step();
  // Step 0's card is gone after its 300 steps; steps 128 and 256 launched
  // the next two, and step 384 takes the freed first slot.
  EXPECT_EQ(sprites->getSlotCount(), 3);
  EXPECT_EQ(sprites->getSprite(0), nullptr);
  for (int i = 301; i < 385; ++i) sprites->step();
  EXPECT_EQ(sprites->getSlotCount(), 3);
  ASSERT_NE(sprites->getSprite(0), nullptr);
  EXPECT_EQ(sprites->getSprite(0)->age, 1);
}

TEST_F(TestBenchEffectsTest, PlasmaTablesStayInRangeAndHeightsFollowTheFrame) {
  picture("FARBVERL2", Color(1, 1, 1, 1));
  auto landscape = make<Effect14>();
  EXPECT_EQ(landscape->sineAt(0), 2048);
  EXPECT_EQ(landscape->tangentAt(0), 0);
  for (int i = 0; i < Effect14::kTableSize; ++i) {
    ASSERT_GE(landscape->sineAt(i), 1);
    ASSERT_LE(landscape->sineAt(i), 4095);
  }
  landscape->init(Vector(0, -400, 0));
  // Negative coordinates wrap into the table.
  EXPECT_TRUE(std::isfinite(landscape->plasmaHeight(-7.3f, -1234.5f)));
  landscape->update(0.5);
  // A pass it does not draw in keeps the field dirty; the first drawing
  // computes it.
  frame([&] { landscape->render(nullptr, PassFlag::glow); });
  EXPECT_TRUE(landscape->isHeightsDirty());
  frame([&] { landscape->render(nullptr, PassFlag::normal); });
  EXPECT_FALSE(landscape->isHeightsDirty());
  EXPECT_NE(landscape->heightAt(0, 0), 0.0f);
}

TEST_F(TestBenchEffectsTest, ClothKeepsItsLinksAndRefusesTooFewPoints) {
  picture("spikes", Color(1, 1, 1, 1));
  auto cloth = make<Effect26>();
  ASSERT_TRUE(cloth->init("spikes", 25, 25, 10.0f, 10.0f, 0.76f, 1.0f, 0.0f, 1.0f));
  for (int i = 0; i < 60; ++i) cloth->update(1.0 / 60.0);
  for (int r = 0; r < 25; ++r) {
    // Both anchors at the origin: every chain hangs from it (its first two
    // points keep their own wind offsets, at most 0.3 x (1, 1, 1) away).
    ASSERT_LT(cloth->getPoint(r, 0).length(), 0.6f);
    for (int k = 2; k < 25; ++k) {
      ASSERT_NEAR((cloth->getPoint(r, k) - cloth->getPoint(r, k - 1)).length(), 10.0f, 1e-3f)
          << "row " << r << " point " << k;
    }
  }

  struct Counts {
    int rows, points;
  };
  for (const Counts& c : {Counts{1, 25}, Counts{25, 1}, Counts{0, 0}}) {
    debug.clear();
    auto small = make<Effect26>();
    EXPECT_FALSE(small->init("spikes", c.rows, c.points, 10.0f, 10.0f, 0.76f, 1.0f, 0.0f, 1.0f));
    EXPECT_TRUE(debug.contains("Effect26::init - a cloth needs at least 2 rows of at least 2 points"));
    small->update(0.1);
    Frame seen = frame([&] { small->render(nullptr, 1); });
    EXPECT_TRUE(seen.untouched(region::whole)) << c.rows << " x " << c.points;
  }
}

TEST_F(TestBenchEffectsTest, FlagsNeedBothMarkersAndNeverFaceNowhere) {
  picture("bflag", Color(1, 1, 1, 1));
  struct Case {
    std::vector<std::string> spheres;
    int flags;
  };
  const std::vector<Case> cases = {
      // Names compare without case; "flagpole" counts but is never found.
      {{"flag1Point0", "flag1Point1", "flag2Point0", "FLAG2POINT1", "flagpole"}, 2},
      // Two flags by the count, but the second lacks its second marker.
      {{"flag1Point0", "flag1Point1", "flag2Point0", "flagpole"}, 1},
      {{"flag1Point0"}, 0},
  };
  for (const Case& c : cases) {
    writeFlagObject(c.spheres);
    Effect27::resetFlight();
    auto flags = make<Effect27>();
    flags->init();
    EXPECT_EQ(flags->getFlagCount(), c.flags) << c.spheres.size() << " spheres";
    // The first update has no direction of flight: the orientation stays.
    flags->update(0.0);
    const Matrix& placed = flags->getObjectMatrix();
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(std::isfinite(placed.m[i]));
    EXPECT_NEAR(placed.m[0], 1.0f, 1e-6f);
    flags->update(0.1);
    frame([&] { flags->render(nullptr, 1); });
  }
  // From then on it sits where it was and faces where it is now.
  auto flags = make<Effect27>();
  flags->init();
  flags->update(0.5);
  const Vector after = Effect27::flightPosition(0.5 + 0.1 + 0.1);
  flags->update(0.1);
  flags->update(0.1);
  Vector facing(0, 0, 1);
  facing.transformNormal(flags->getObjectMatrix());
  Vector motion = after - flags->getObjectMatrix().getPosition();
  motion.normalize();
  EXPECT_GT(facing.dot(motion), 0.999f);
}

TEST_F(TestBenchEffectsTest, CollidingBoxesMeetAndStayApart) {
  picture("himmel", Color(1, 1, 1, 1));
  auto boxes = make<Effect28>();
  boxes->init();
  for (int n = 1; n <= 1000; ++n) {
    boxes->update(0.5);  // the motion counts updates, not seconds
    const float gap = boxes->getBox(1).getPosition().x - boxes->getBox(0).getPosition().x;
    if (n == 300) {
      EXPECT_FLOAT_EQ(boxes->getBox(0).getPosition().x, -200.0f);
      EXPECT_FLOAT_EQ(boxes->getBox(1).getPosition().x, 200.0f);
    }
    ASSERT_GE(gap, 200.0f) << "update " << n;
    if (n > 400) {
      ASSERT_LE(gap, 210.0f) << "update " << n;
    }
  }
  // A corner exactly on a face counts: box 2 against box 1 at a distance of
  // exactly 200 steps back once per touching corner (four).
  auto touching = make<Effect28>();
  touching->init();
  touching->getBox(0).setPlacement(Matrix(Vector(0, 0, 0)));
  touching->getBox(1).setPlacement(Matrix(Vector(200, 0, 0)));
  touching->getBox(1).collide(touching->getBox(0));
  EXPECT_FLOAT_EQ(touching->getBox(1).getPosition().x, 204.0f);
}

TEST_F(TestBenchEffectsTest, FurShellsLayerTheSurfaceWithWrappingTexturePlaces) {
  object("furry", kSquare);
  auto fur = make<Effect31>();
  fur->init("furry");
  ASSERT_GE(fur->getShellSlotCount(), 1);
  Mesh* shell = nullptr;
  for (int i = 0; i < fur->getShellSlotCount() && shell == nullptr; ++i) shell = fur->getShell(i);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->vertices.getCount() % 8, 0);
  EXPECT_EQ(shell->triangles.getCount(), 8 * 2);
  // The outermost layer lies 3 x 7/8 along the unit normals.
  const int v = shell->vertices.getCount() / 8;
  EXPECT_NEAR((shell->vertices[7 * v] - shell->vertices[0]).length(), 2.625f, 1e-3f);

  struct Place {
    int triangle;
    float u, v;
  };
  // Past t = 1290 the cube overflows 32 bits, past 215 the fourth power:
  // the sums wrap as two's-complement integers do.
  auto wrapped = [](int64_t value) { return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(value))); };
  auto reduced = [](float x) { return positiveModulo(x / 1000.0f, 1.0f); };
  const int64_t big = 3000;
  const std::vector<Place> places = {
      {0, 0.0f, 0.0f},
      {10, 0.1f, 0.1f},
      {3000, reduced(wrapped(big * big + big * big * big)), reduced(wrapped(big * big * big * big + big * big))},
  };
  for (const Place& p : places) {
    EXPECT_NEAR(Effect31::shellTextureU(p.triangle), p.u, 1e-4f) << p.triangle;
    EXPECT_NEAR(Effect31::shellTextureV(p.triangle), p.v, 1e-4f) << p.triangle;
  }
}

struct Row {
  const char* name;
  std::function<RefPtr<Effect>(TestBenchEffectsTest&)> make;
  double clockTime;
  int passFlags;
  std::vector<Probe> probes;
};

constexpr Region kLeft{0.1f, 0.4f, 0.35f, 0.6f, "left"};
constexpr Region kLowerMiddle{0.3f, 0.75f, 0.7f, 1.0f, "lower middle"};
constexpr Region kTop{0.0f, 0.0f, 1.0f, 0.1f, "top"};

RefPtr<Effect> tree(TestBenchEffectsTest& t) {
  t.object("blossom", kSquare);
  t.picture("tronic2", Color(1, 1, 1, 1));
  t.lookAt(Vector(0, 150, -700), Vector(0, 150, 0));
  RefPtr<Effect3> e(new Effect3(t.renderer.get()));
  e->init();
  return RefPtr<Effect>(e.get());
}
RefPtr<Effect> mergedSpheres(TestBenchEffectsTest& t) {
  t.picture("HIMMEL", Color(1, 1, 1, 1));
  t.lookAt(Vector(0, 200, -2500), Vector(0, 200, 0));
  RefPtr<Effect8> e(new Effect8(t.renderer.get()));
  e->init();
  return RefPtr<Effect>(e.get());
}
RefPtr<Effect> pictureSprites(TestBenchEffectsTest& t) {
  for (const char* name : {"aTeam", "tolBrek", "knight"}) t.picture(name, Color(1, 1, 1, 1));
  t.lookAt(Vector(0, 100, -400), Vector(0, 100, 0));
  RefPtr<Effect7> e(new Effect7(t.renderer.get()));
  e->init();
  return RefPtr<Effect>(e.get());
}
RefPtr<Effect> plasmaLandscape(TestBenchEffectsTest& t) {
  t.picture("FARBVERL2", Color(1, 1, 1, 1));
  RefPtr<Effect14> e(new Effect14(t.renderer.get()));
  e->init(Vector(0, -400, 0));
  return RefPtr<Effect>(e.get());
}
RefPtr<Effect> flagCloth(TestBenchEffectsTest& t) {
  t.picture("spikes", Color(1, 1, 1, 1));
  t.lookAt(Vector(0, 100, -500), Vector(0, 100, 0));
  RefPtr<Effect26> e(new Effect26(t.renderer.get()));
  e->init("spikes", 25, 25, 10.0f, 10.0f, 0.76f, 1.0f, 0.0f, 1.0f);
  return RefPtr<Effect>(e.get());
}
RefPtr<Effect> collidingBoxes(TestBenchEffectsTest& t) {
  t.picture("himmel", Color(1, 1, 1, 1));
  t.lookAt(Vector(0, 0, -1500), Vector(0, 0, 0));
  RefPtr<Effect28> e(new Effect28(t.renderer.get()));
  e->init();
  return RefPtr<Effect>(e.get());
}
RefPtr<Effect> fur(TestBenchEffectsTest& t) {
  t.object("furry", kSquare);
  t.lookAt(Vector(0, 0, -25), Vector(0, 0, 0));
  RefPtr<Effect31> e(new Effect31(t.renderer.get()));
  e->init("furry");
  return RefPtr<Effect>(e.get());
}

TEST_F(TestBenchEffectsTest, DrawersShowWhereExpected) {
  const Probe centreDrawn{region::centre, Seen::drawn};
  const Probe nothing{region::whole, Seen::untouched};
  const std::vector<Row> rows = {
      {"tree, main pass", tree, 1.0, 1, {centreDrawn, {region::topLeft, Seen::untouched}}},
      {"tree, glow pass", tree, 1.0, 4, {nothing}},
      {"merged spheres, main pass", mergedSpheres, 0.0, 1, {{region::whole, Seen::drawn}}},
      {"merged spheres, mirrored pass", mergedSpheres, 0.0, 8, {{region::whole, Seen::drawn}}},
      {"merged spheres, depth pass", mergedSpheres, 0.0, 32, {nothing}},
      {"merged spheres, cube face", mergedSpheres, 0.0, 1 | PassFlag::cubeFace(0), {nothing}},
      {"picture sprites, main pass", pictureSprites, 0.1, 1, {centreDrawn, {region::topLeft, Seen::untouched}}},
      {"picture sprites, glow pass", pictureSprites, 0.1, 4, {centreDrawn}},
      {"picture sprites, depth pass", pictureSprites, 0.1, 32, {nothing}},
      {"plasma landscape, main pass", plasmaLandscape, 0.5, 1, {{kLowerMiddle, Seen::drawn}, {kTop, Seen::untouched}}},
      {"plasma landscape, glow pass", plasmaLandscape, 0.5, 4, {nothing}},
      {"flag cloth, second main pass", flagCloth, 0.5, 16, {centreDrawn}},
      {"flag cloth, mirrored pass", flagCloth, 0.5, 8, {nothing}},
      {"colliding boxes, main pass", collidingBoxes, 0.1, 1, {{kLeft, Seen::drawn}, {region::centre, Seen::untouched}}},
      {"colliding boxes, depth pass", collidingBoxes, 0.1, 32, {nothing}},
      {"fur, main pass", fur, 0.1, 1, {centreDrawn, {region::topLeft, Seen::untouched}}},
      {"fur, glow pass", fur, 0.1, 4, {nothing}},
  };
  for (const Row& row : rows) {
    RefPtr<Effect> effect = row.make(*this);
    RefPtr<AmbientLight> ambient(new AmbientLight(renderer.get(), Color(1, 1, 1, 1)));
    ambient->setEnabled(true);
    effect->update(row.clockTime);
    // The lit drawers light with whatever material the renderer holds.
    DeviceMaterial white;
    white.diffuse = white.ambient = Color(1, 1, 1, 1);
    Frame seen = frame([&] {
      renderer->setMaterial(white);
      renderer->updateLights();
      effect->render(nullptr, row.passFlags);
    });
    ASSERT_TRUE(seen.readable());
    for (const Probe& probe : row.probes) {
      EXPECT_TRUE(seen.shows(probe)) << row.name << ": " << describe(seen, row.probes.data(), row.probes.size());
    }
    useDemoView();
  }
}

// Inactive effects neither advance nor draw.
TEST_F(TestBenchEffectsTest, InactiveEffectsFreezeAndDrawNothing) {
  const std::vector<std::function<RefPtr<Effect>(TestBenchEffectsTest&)>> makers = {
      tree, mergedSpheres, pictureSprites, plasmaLandscape, flagCloth, collidingBoxes, fur};
  for (const auto& maker : makers) {
    RefPtr<Effect> effect = maker(*this);
    effect->setActive(false);
    effect->update(0.5);
    EXPECT_EQ(effect->getTime(), 0.0);
    Frame seen = frame([&] { effect->render(nullptr, 1); });
    EXPECT_TRUE(seen.untouched(region::whole));
    useDemoView();
  }
}

}  // namespace
