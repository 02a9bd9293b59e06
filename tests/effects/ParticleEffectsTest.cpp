// The particle effects of the test bench: the glow burst, the rising
// bubbles and the particles on the waving surface. Their fixed steps, the
// burst's restart, the bubbles' slots and the surface's grid on the objects
// themselves, and a table of drawer, clock time and pass flags against
// probe regions, headless with pixels read back.
#include <cmath>
#include <functional>
#include <vector>

#include "effects/Effect19.h"
#include "effects/Effect22.h"
#include "effects/Effect29.h"
#include "support/DrawerFixture.h"

namespace {

class ParticleEffectsTest : public DrawerFixture {
 protected:
  void SetUp() override {
    DrawerFixture::SetUp();
    picture("glowy", Color(1, 1, 1, 1));
    picture("bubble", Color(1, 1, 1, 1));
  }
};

TEST_F(ParticleEffectsTest, BurstFadesOutInStepsAndRestartsOnlyInAMainPass) {
  RefPtr<Effect19> burst(new Effect19(renderer.get()));
  burst->init();
  ASSERT_EQ(burst->getParticles()->getCount(), Effect19::kParticles);
  const Vector start = burst->getState(5).position;
  // Shorter than a step: nothing moves, and living particles keep the burst.
  burst->update(0.005);
  EXPECT_EQ((burst->getState(5).position - start).length(), 0.0f);
  EXPECT_FALSE(burst->isAllDead());
  // The first step only ages them; all die together at the 195th.
  burst->update(1.94);  // 194 steps in all
  EXPECT_FALSE(burst->isAllDead());
  burst->update(0.01);
  EXPECT_TRUE(burst->isAllDead());
  // Only a drawing in pass 1 or 16 starts the next burst.
  frame([&] { burst->render(nullptr, PassFlag::glow); });
  EXPECT_EQ(burst->getBurstCount(), 1);
  frame([&] { burst->render(nullptr, PassFlag::normal); });
  EXPECT_EQ(burst->getBurstCount(), 2);
  const Vector place = burst->getBurstTransform().getPosition();
  EXPECT_LE(std::fabs(place.x), 50.0f);
  EXPECT_LE(std::fabs(place.y), 50.0f);
  // allDead holds until the next update: a second drawing starts another.
  frame([&] { burst->render(nullptr, PassFlag::secondMain); });
  EXPECT_EQ(burst->getBurstCount(), 3);
  burst->update(0.01);
  EXPECT_FALSE(burst->isAllDead());
}

TEST_F(ParticleEffectsTest, BubblesUseFreeSlotsAndVanishAfterSevenSeconds) {
  RefPtr<Effect22> bubbles(new Effect22(renderer.get()));
  bubbles->init();
  EXPECT_EQ(bubbles->getLiveCount(), 0);
  bubbles->update(0.009);
  EXPECT_EQ(bubbles->getLiveCount(), 0);
  for (int i = 0; i < 100; ++i) bubbles->update(0.01);
  // About 20 a second.
  EXPECT_GT(bubbles->getLiveCount(), 5);
  EXPECT_LT(bubbles->getLiveCount(), 45);
  for (int i = 0; i < 900; ++i) bubbles->update(0.01);
  for (int i = 0; i < Effect22::kSlots; ++i) {
    const BubbleState& s = bubbles->getState(i);
    if (!s.dead) {
      ASSERT_LE(s.age, Effect22::kLifetime + 0.015);
    }
  }
  EXPECT_LT(bubbles->getLiveCount(), 250);
  // Dead slots stay in the particle list, drawn with size 0.
  frame([&] { bubbles->render(nullptr, 1); });
  EXPECT_EQ(bubbles->getParticles()->getCount(), Effect22::kSlots);
  for (int i = 0; i < Effect22::kSlots; ++i) {
    if (bubbles->getState(i).dead) {
      ASSERT_EQ(bubbles->getParticles()->getParticle(i).size, 0.0f);
    }
  }
}

TEST_F(ParticleEffectsTest, SurfaceGridAnchorsTheParticles) {
  RefPtr<Effect29> surface(new Effect29(renderer.get()));
  surface->init();
  WaveSurface& grid = *surface->getSurface();
  ASSERT_EQ(grid.vertices.getCount(), 961);
  ASSERT_EQ(grid.quads.getCount(), 900);
  // Row 1, column 2: k = 2 + 31.
  const WaveSurfaceQuad& q = grid.quads[1 * 30 + 2];
  EXPECT_EQ(q.a, 33);
  EXPECT_EQ(q.b, 34);
  EXPECT_EQ(q.c, 65);
  EXPECT_EQ(q.d, 64);
  surface->waveSurface();
  EXPECT_LT(grid.vertices[0].length(), 1e-3f);
  surface->update(3.0);
  surface->waveSurface();
  surface->placeParticles();
  for (int i = 0; i < 2000; ++i) {
    const Vector& p = surface->getParticles()->getParticle(i).position;
    ASSERT_LE(std::fabs(p.x), 800.5f);
    ASSERT_LE(std::fabs(p.y), 800.5f);
    ASSERT_LE(std::fabs(p.z), 800.5f);
  }
}

struct Row {
  const char* name;
  std::function<RefPtr<Effect>(ParticleEffectsTest&)> make;
  double clockTime;
  int passFlags;
  Seen centre;
};

RefPtr<Effect> burst(ParticleEffectsTest& t) {
  t.lookAt(Vector(0, 30, -150), Vector(0, 30, 0));
  RefPtr<Effect19> e(new Effect19(t.renderer.get()));
  e->init();
  return RefPtr<Effect>(e.get());
}
RefPtr<Effect> bubbles(ParticleEffectsTest& t) {
  t.lookAt(Vector(0, 20, -100), Vector(0, 20, 0));
  RefPtr<Effect22> e(new Effect22(t.renderer.get()));
  e->init();
  for (int i = 0; i < 200; ++i) e->update(0.01);
  return RefPtr<Effect>(e.get());
}
RefPtr<Effect> surface(ParticleEffectsTest& t) {
  t.lookAt(Vector(0, 0, -1200), Vector(0, 0, 0));
  RefPtr<Effect29> e(new Effect29(t.renderer.get()));
  e->init();
  return RefPtr<Effect>(e.get());
}

TEST_F(ParticleEffectsTest, DrawersShowWhereExpected) {
  const std::vector<Row> rows = {
      {"burst, main pass", burst, 0.3, 1, Seen::drawn},
      {"burst, second main pass", burst, 0.3, 16, Seen::drawn},
      {"burst, glow pass", burst, 0.3, 4, Seen::untouched},
      {"bubbles, main pass", bubbles, 0.5, 1, Seen::drawn},
      {"bubbles, mirrored pass", bubbles, 0.5, 8, Seen::untouched},
      {"surface, main pass", surface, 2.0, 1, Seen::drawn},
      {"surface, depth pass", surface, 2.0, 32, Seen::untouched},
  };
  for (const Row& row : rows) {
    RefPtr<Effect> effect = row.make(*this);
    effect->update(row.clockTime);
    Frame seen = frame([&] { effect->render(nullptr, row.passFlags); });
    EXPECT_TRUE(seen.shows({region::whole, row.centre})) << row.name << ", difference " << seen.difference(region::whole);
    // Inactive: frozen and not drawn.
    effect->setActive(false);
    const double kept = effect->getTime();
    effect->update(1.0);
    EXPECT_EQ(effect->getTime(), kept) << row.name;
    EXPECT_TRUE(frame([&] { effect->render(nullptr, 1); }).untouched(region::whole)) << row.name;
    useDemoView();
  }
}

}  // namespace
