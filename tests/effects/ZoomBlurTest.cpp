// The zoom blur on a bright square: its strength controller switches it,
// passes without bit 1 leave the frame alone.
#include "effects/ZoomBlur.h"

#include "app/ControllerValues.h"
#include "app/MidiAssignments.h"
#include "support/DrawerFixture.h"

namespace {

// Draws a white square on black, runs the blur over that frame and reads single pixels inside,
// beside and far from the square. The blur takes its settings from the shared controllerTable, so
// a test fills in depth, strength and centre before it renders. The first test varies strength and
// pass, the second moves the centre.
class ZoomBlurTest : public PlainViewFixture {
 protected:
  // The table outlives the test, so values left in it would reach the next one.
  void TearDown() override {
    controllerTable.clear();
    PlainViewFixture::TearDown();
  }
};

TEST_F(ZoomBlurTest, BrightPartsStreakOutwardsWhileTheStrengthControllerIsUp) {
  ZoomBlur blur(renderer.get());
  blur.init(20);
  DeviceQuad square = solid(-2, -2, 2, 2, 10, 0xFFFFFFFFu);  // pixels 26 to 37
  // A strength of 1e-7 must count as off just like 0. Normal combined with secondMain still
  // streaks, so the pass is tested by its bit and not by equality.
  const struct {
    float strength;
    int passFlags;
    bool streaks;
  } rows[] = {{0.5f, PassFlag::normal, true},  {0.5f, PassFlag::normal | PassFlag::secondMain, true},
              {0.0f, PassFlag::normal, false}, {1e-7f, PassFlag::normal, false},
              {0.5f, PassFlag::glow, false},   {0.5f, PassFlag::secondMain, false}};
  for (const auto& row : rows) {
    controllerTable.set(MidiAssignments::kZoomDepthController, 1.0f);
    controllerTable.set(MidiAssignments::kZoomStrengthController, row.strength);
    controllerTable.set(MidiAssignments::kZoomCentreXController, 0.5f);
    controllerTable.set(MidiAssignments::kZoomCentreYController, 0.5f);
    renderer->beginScene();
    // Each row starts from black; otherwise streaks of the row before could pass for new ones.
    renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    draw(square);
    blur.render(nullptr, row.passFlags);
    renderer->endScene();
    SCOPED_TRACE(testing::Message() << "strength " << row.strength << " pass " << row.passFlags);
    // White is already the maximum, so adding copies cannot change the square's middle, whether
    // the blur ran or not.
    EXPECT_EQ(pixel(32, 32), 0xFFFFFFu);
    if (row.streaks) {
      // The square begins at pixel 26, so pixel 24 can only be lit by an enlarged copy.
      EXPECT_GT(green(pixel(24, 32)), 16) << "the square's zoomed copies reach beyond its edge";
    } else {
      EXPECT_EQ(pixel(24, 32), 0u);
    }
    EXPECT_EQ(pixel(2, 2), 0u) << "far from the square nothing is added";
    // The states must be back at these values also in the rows where the blur draws nothing, or
    // later drawing would inherit them.
    EXPECT_EQ(renderer->getRenderState(RenderStateId::alphaBlend), RenderStateValue::off);
    EXPECT_EQ(renderer->getRenderState(RenderStateId::zWrite), RenderStateValue::on);
    EXPECT_FALSE(renderer->getFrustum().isOrthographic());
  }
}

TEST_F(ZoomBlurTest, TheCentreControllersMoveTheZoom) {
  ZoomBlur blur(renderer.get());
  blur.init(20);
  DeviceQuad square = solid(-2, -2, 2, 2, 10, 0xFFFFFFFFu);
  controllerTable.set(MidiAssignments::kZoomDepthController, 1.0f);
  controllerTable.set(MidiAssignments::kZoomStrengthController, 1.0f);
  // Below the middle: the copies move left as they grow.
  controllerTable.set(MidiAssignments::kZoomCentreXController, 0.0f);
  controllerTable.set(MidiAssignments::kZoomCentreYController, 0.5f);
  renderer->beginScene();
  renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
  draw(square);
  blur.render(nullptr, PassFlag::normal);
  renderer->endScene();
  // Both pixels lie 11 from the middle at 32 and outside the square. A centred zoom would light
  // them alike, so the required lead of 32 shows that the copies went left.
  EXPECT_GT(green(pixel(21, 32)), green(pixel(43, 32)) + 32);
}

}  // namespace
