// Which passes each effect of the demo scenes draws in: the main passes 1
// and 16, the reflection 2, glow 4, mirrored 8 and depth 32 passes, and
// passes with cube-face bits, told by the draws that reach the device.
#include <set>
#include <vector>

#include "EffectDrawers.h"

namespace {

class EffectPassTest : public DrawerFixture {
 public:
  // Draws that reached the device while the effect rendered in one pass.
  uint64_t drawsIn(Effect& effect, int passFlags) {
    renderer->beginScene();
    d3d8ResetStatistics();
    effect.render(nullptr, passFlags);
    renderer->endScene();
    return d3d8GetStatistics().drawCalls;
  }
};

const int kPasses[] = {1,
                       2,
                       4,
                       8,
                       16,
                       32,
                       PassFlag::normal | PassFlag::cubeFace(0),
                       PassFlag::secondMain | PassFlag::cubeFace(5),
                       PassFlag::glow | PassFlag::cubeFace(2),
                       PassFlag::glow | PassFlag::secondMain};

TEST_F(EffectPassTest, EachEffectDrawsInItsOwnPasses) {
  using namespace drawers;
  const int glowFace = PassFlag::glow | PassFlag::cubeFace(2);
  struct Row {
    const Drawer& drawer;
    std::set<int> drawsIn;
  };
  const Row rows[] = {
      {kAll[0], {1, 2, 16}},                      // tunnel
      {kAll[1], {1, 4, 8, 16}},                   // box picture
      {kAll[2], {1, 16}},                         // wobbling picture
      {kAll[3], {1, 4, 16, glowFace, 20}},        // textured boxes: the glow bit
      {kAll[4], {1, 16}},                         // lightning
      {kAll[5], {1, 16}},                         // sphere in a box
      {kAll[6], {1, 4, 16, glowFace, 20}},        // trailing strands: the object in glow passes
      {kAll[7], {1, 16, 20}},                     // sphere strands: the strands need bit 16
      {kAll[8], {1, 4, 8, 16}},                   // mirrored object
  };
  for (const Row& row : rows) {
    RefPtr<Effect> effect = row.drawer.make(*this);
    effect->update(0.5);
    for (int pass : kPasses) {
      const bool draws = drawsIn(*effect, pass) > 0;
      EXPECT_EQ(draws, row.drawsIn.count(pass) == 1) << row.drawer.name << " in pass " << pass;
    }
    // Switched off, an effect draws in no pass and its time stands still.
    const double stoppedAt = effect->getTime();
    effect->setActive(false);
    effect->update(1.0);
    EXPECT_DOUBLE_EQ(effect->getTime(), stoppedAt) << row.drawer.name;
    for (int pass : kPasses) EXPECT_EQ(drawsIn(*effect, pass), 0u) << row.drawer.name << " off, pass " << pass;
  }
}

// In the glow pass the trailing strands leave out their lines.
TEST_F(EffectPassTest, TrailingStrandsDrawOnlyTheObjectInTheGlowPass) {
  RefPtr<Effect> strands = drawers::trailingStrands(*this);
  strands->update(0.5);
  EXPECT_EQ(drawsIn(*strands, 4), drawsIn(*strands, 1) - 1);
}

}  // namespace
