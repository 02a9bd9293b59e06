// What the demo part's scenes and layers share: the main-pass rule, note
// stepping, level smoothing, and the full-screen view.
#include <gtest/gtest.h>

#include "effects/FullScreenDrawing.h"
#include "foundation/Vector.h"
#include "parts/demo/DemoLayer.h"
#include "parts/demo/DemoScene.h"
#include "support/HeadlessRenderer.h"
#include "TestDemoParent.h"

namespace {

TEST(DemoSubParts, MainPassesAreBitOneOrExactlySixteen) {
  struct Row {
    int passFlags;
    bool main;
  };
  // Bit one makes a pass main whatever else is set, so 17 and a cube face with 1 count. 16 counts
  // only alone: with a cube face added it is no longer main.
  const Row rows[] = {{1, true}, {5, true}, {1 | PassFlag::cubeFace(2), true}, {16, true}, {17, true},
                      {2, false}, {4, false}, {8, false}, {32, false}, {16 | PassFlag::cubeFace(0), false}};
  for (const Row& row : rows) EXPECT_EQ(DemoScene::isMainPass(row.passFlags), row.main) << row.passFlags;
}

TEST(DemoSubParts, NoteStepsOnItsEdgeAndWraps) {
  struct Row {
    NoteStepper::Edge edge;
    bool states[7];
    int indices[7];
  };
  // Both rows feed the same key states. Presses fall on calls 1, 4 and 6, so the third wraps index
  // 2 back to 0; releases fall on calls 3 and 5 and reach 2. Call 2 repeats the held key and must
  // not step.
  const Row rows[] = {
      {NoteStepper::Edge::press, {false, true, true, false, true, false, true}, {0, 1, 1, 1, 2, 2, 0}},
      {NoteStepper::Edge::release, {false, true, true, false, true, false, true}, {0, 0, 0, 1, 1, 2, 2}},
  };
  for (const Row& row : rows) {
    NoteStepper stepper(3, row.edge);
    for (int i = 0; i < 7; ++i) {
      stepper.follow(row.states[i]);
      EXPECT_EQ(stepper.getIndex(), row.indices[i]) << "call " << i;
    }
  }
}

// Its render does nothing but smooth the level, so one render is exactly one smoothing step.
class HalfwayLayer : public DemoLayer {
 public:
  using DemoLayer::DemoLayer;
  void update(double) override {}
  void render(Renderable*, int) override { approachTarget(); }
};

TEST(DemoSubParts, LayerLevelsSwitchAndSmooth) {
  HalfwayLayer layer(nullptr);
  layer.setLevel(1.0f);
  EXPECT_TRUE(layer.isEnabled());
  // Each render covers half the distance left to 1, starting from 0.
  const float expected[] = {0.5f, 0.75f, 0.875f};
  for (float level : expected) {
    layer.render(nullptr, 1);
    EXPECT_FLOAT_EQ(layer.getLevel(), level);
  }
  // The switch follows the level just set, not the smoothed one: the layer goes off without
  // another render, while its level still stands at 0.875.
  layer.setLevel(5e-8f);
  EXPECT_FALSE(layer.isEnabled());
}

TEST(DemoSubParts, ChildrenAskTheParentForNotesAndControllers) {
  TestDemoParent parent(nullptr);
  HalfwayLayer layer(&parent);
  parent.setNote(12, 100);
  parent.setController(13, 0.25f);
  // The answer is the stored note value, 100, not a plain 1.
  EXPECT_EQ(layer.isNoteOn(12), 100);
  EXPECT_EQ(layer.isNoteOn(11), 0);
  EXPECT_FLOAT_EQ(layer.getController(13), 0.25f);
}

TEST(DemoSubParts, FullScreenViewFillsTheTargetAndPutsTheFrustumBack) {
  auto renderer = startHeadlessRenderer(32, thirtyTwoBitFormat());
  if (renderer == nullptr || renderer->getDevice() == nullptr) GTEST_SKIP() << "no device";
  Matrix camera;
  // Away from the origin, so an identity object transform could not pass for the camera's below.
  camera.setPosition(Vector(3, 4, 5));
  renderer->setCameraMatrix(camera);
  const Frustum before = renderer->getFrustum();
  {
    // The frustum is put back when this object is destroyed, hence the block around it.
    FullScreenDrawing view(renderer.get());
    EXPECT_TRUE(renderer->getFrustum().isOrthographic());
    EXPECT_FALSE(renderer->getFrustum().getKeepAspect());
    EXPECT_TRUE(renderer->getObjectTransform(0).equals(camera));
  }
  EXPECT_FALSE(renderer->getFrustum().isOrthographic());
  EXPECT_FLOAT_EQ(renderer->getFrustum().getNear(), before.getNear());
}

}  // namespace
