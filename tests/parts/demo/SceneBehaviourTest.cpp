// What the first group's demo scenes do besides their pictures: the camera
// stepping on the camera note (press or release), the placements their Parts
// fix under a seeded generator, what their notes switch, and what they draw
// in passes that are not main passes.
#include <cmath>
#include <vector>

#include "SceneDrawers.h"

namespace {

class SceneBehaviourTest : public DrawerFixture {
 public:
  // One frame rendered in `passFlags`; the device draws counted.
  uint64_t drawsOf(scenes::SceneUnderTest& s, int passFlags) {
    renderer->beginScene();
    // Reset after beginScene and read before endScene, so the figure covers the scene's own render
    // and nothing from the frame bracket.
    d3d8ResetStatistics();
    s.render(passFlags);
    const uint64_t draws = d3d8GetStatistics().drawCalls;
    renderer->endScene();
    return draws;
  }
};

// The tolerance bounds each axis on its own, not the distance between the two points.
void expectNear(const Vector& actual, const Vector& expected, float tolerance = 1e-2f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(SceneBehaviourTest, TheCameraNoteStepsTheCameraOnItsEdge) {
  using namespace scenes;
  struct Row {
    const char* name;
    SceneUnderTest (*make)(DrawerFixture&);
    int (*index)(DemoScene&);
    Vector (*eye)(int);
    // One entry per render, paired by position with indices; the loop runs to this list's size, so
    // indices must be at least as long.
    std::vector<bool> noteDown;
    std::vector<int> indices;
  };
  // Each list ends with the step that wraps to 0. Logo's presses fall on renders 0, 3, 5, 7 and 9
  // and give 1, 2, 3, 4, 0. Tronic3's releases fall on renders 2, 4, 6 and 8 and give 1, 2, 3, 0.
  // Repeated true entries check that holding does not step again.
  const std::vector<Row> rows = {
      {"logo, five positions, on the press", logo,
       [](DemoScene& s) { return static_cast<LogoScene&>(s).getCameraIndex(); }, LogoScene::cameraEye,
       {true, true, false, true, false, true, false, true, false, true, false},
       {1, 1, 1, 2, 2, 3, 3, 4, 4, 0, 0}},
      {"tronic3, four positions, on the release", tronic3,
       [](DemoScene& s) { return static_cast<Tronic3Scene&>(s).getCameraIndex(); }, Tronic3Scene::cameraEye,
       {true, true, false, true, false, true, false, true, false},
       {0, 0, 1, 1, 2, 2, 3, 3, 0}},
      {"colorama, five paths, on the release", colorama,
       [](DemoScene& s) { return static_cast<ColoramaScene&>(s).getCameraIndex(); },
       [](int i) { return ColoramaScene::cameraEye(i, 0.0f); },
       {true, false, true, false, true, false, true, false, true, true, false},
       {0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 0}},
  };
  for (const Row& row : rows) {
    SceneUnderTest s = row.make(*this);
    for (size_t i = 0; i < row.noteDown.size(); ++i) {
      s.hold(NoteStepper::kCameraNote, row.noteDown[i]);
      // The index is read only after a render, since a changed note has no effect on the scene
      // until the scene runs.
      drawsOf(s, 1);
      EXPECT_EQ(row.index(*s.scene), row.indices[i]) << row.name << ", render " << i;
      expectNear(renderer->getCameraMatrix().getPosition(), row.eye(row.indices[i]));
    }
    // Outside the main passes the camera stays where it was.
    const Matrix placed = renderer->getCameraMatrix();
    // An identity matrix replaces the placed camera, so a pass that places it would show up. The
    // rows end with the note up, so pass 16, a main pass like 1, must bring back the same position
    // without a step.
    renderer->setCameraMatrix(Matrix());
    for (int pass : {2, 4, 8, 32}) drawsOf(s, pass);
    EXPECT_TRUE(renderer->getCameraMatrix().equals(Matrix())) << row.name;
    drawsOf(s, 16);
    EXPECT_TRUE(renderer->getCameraMatrix().equals(placed)) << row.name;
  }
}

TEST_F(SceneBehaviourTest, LogoLettersFlyTowardsTheViewerAndTheFlashFades) {
  scenes::SceneUnderTest s = scenes::logo(*this);
  auto& scene = static_cast<LogoScene&>(*s.scene);
  s.scene->update(12.5);
  EXPECT_FLOAT_EQ(scene.getLetter(8)->getPosition().z, 2000.0f);
  EXPECT_FLOAT_EQ(scene.getLetter(0)->getPosition().z, -2000.0f);
  // The flash stays full while its note is held, then fades by 0.7 a frame.
  s.hold(LogoScene::kFlashNote, true);
  for (int frame = 0; frame < 3; ++frame) {
    s.scene->update(0.04);
    EXPECT_FLOAT_EQ(scene.getFlash(), 1.0f);
  }
  s.hold(LogoScene::kFlashNote, false);
  s.scene->update(0.04);
  // The factor applies to what is left: 1.0 becomes 0.7, then 0.7 x 0.7 = 0.49, where a fixed step
  // would give 0.4.
  EXPECT_FLOAT_EQ(scene.getFlash(), 0.7f);
  s.scene->update(0.04);
  EXPECT_FLOAT_EQ(scene.getFlash(), 0.49f);
}

TEST_F(SceneBehaviourTest, TronicBoxesLieOnTheDiamondInTheirDrawnOrder) {
  seedRandom(99);
  scenes::SceneUnderTest s = scenes::tronic3(*this);
  Effect35& boxes = *static_cast<Tronic3Scene&>(*s.scene).getBoxes();
  ASSERT_EQ(boxes.getBoxCount(), Tronic3Scene::kBoxes);
  // The same seed again replays the numbers the scene drew while it was made, so the loop must
  // draw them in the scene's order: two floats, then side, then segment, for each box.
  seedRandom(99);
  for (int i = 0; i < Tronic3Scene::kBoxes; ++i) {
    // Separate declarators are evaluated left to right; the same calls written as function
    // arguments would have no fixed order.
    const float a = randomFloat(), b = randomFloat();
    const int side = randomInt(4), segment = randomInt(4);
    const Vector centre = Tronic3Scene::boxPosition(a, b, side, segment, 400.0f);
    // Each box owns eight consecutive vertices, so box i begins at 8 * i.
    Vector corner0 = boxes.getMesh()->vertices[8 * i];
    expectNear(corner0, centre + Vector(-10, 10, -10));
    // On the diamond |x| + |y| is constant, as at (200, 0) or (100, -100).
    ASSERT_NEAR(std::fabs(centre.x) + std::fabs(centre.y), 200.0f, 1e-2f) << i;
    ASSERT_GE(centre.z, 0.0f);
    ASSERT_LT(centre.z, 1600.0f);
  }
}

TEST_F(SceneBehaviourTest, TronicFieldScrollsOneLengthEverySevenSeconds) {
  scenes::SceneUnderTest s = scenes::tronic3(*this);
  auto& scene = static_cast<Tronic3Scene&>(*s.scene);
  EXPECT_FLOAT_EQ(scene.scrollOffset(), -300.0f);
  s.scene->update(0.007);
  // 0.007 of 7 seconds is a thousandth of the 1600 length, or 1.6 down from 1300. Time 0 itself
  // gives the other end, -300. Updates add up, so the next one reaches 3.5 seconds, half way: 1300
  // - 800 = 500.
  EXPECT_NEAR(scene.scrollOffset(), 1300.0f - 1.6f, 0.05f);
  s.scene->update(3.5 - 0.007);
  EXPECT_NEAR(scene.scrollOffset(), 500.0f, 0.05f);
}

// The glow pass draws the boxes (they take part in it) and neither the
// sphere in the box nor the lightning.
TEST_F(SceneBehaviourTest, TronicNotesSwitchTheSphereBoxAndTheLightning) {
  scenes::SceneUnderTest s = scenes::tronic3(*this);
  s.runFor(0.5);
  const uint64_t boxesOnly = drawsOf(s, 1);
  EXPECT_EQ(boxesOnly, 3u);  // three copies of the box field
  s.hold(Tronic3Scene::kLightningNote, true);
  EXPECT_EQ(drawsOf(s, 1), boxesOnly + 1);
  s.hold(Tronic3Scene::kSphereBoxNote, true);
  const uint64_t everything = drawsOf(s, 1);
  // The lightning note is still down, so the sphere box has to add draws beyond that one. Both
  // notes also stay down for the glow pass below, which must still fall back to the boxes alone.
  EXPECT_GT(everything, boxesOnly + 1);
  EXPECT_EQ(drawsOf(s, 16), everything);
  EXPECT_EQ(drawsOf(s, 4), boxesOnly);
}

TEST_F(SceneBehaviourTest, HakenbogenLooksThroughItsObjectsCameraAndRestartsOnThePress) {
  scenes::SceneUnderTest s = scenes::hakenbogen(*this);
  auto& scene = static_cast<HakenbogenScene&>(*s.scene);
  MeshContainer& object = *scene.getObject();
  s.runFor(3.0);
  drawsOf(s, 1);
  EXPECT_TRUE(renderer->getCameraMatrix().equals(object.getOneCamera(0)->getMatrix()));
  // The object's clock has a cycle of 10 seconds, so 3 seconds read as 0.3.
  EXPECT_NEAR(object.getOneTimer(0)->getFraction(), 0.3f, 1e-3f);
  // A press held over many frames restarts the animation once.
  s.hold(NoteStepper::kCameraNote, true);
  for (int frame = 0; frame < 5; ++frame) {
    drawsOf(s, frame == 0 ? 4 : 1);  // any pass
    s.scene->update(0.25);
  }
  // Five updates of 0.25 make 1.25 of 10 seconds. A restart on every held render would leave only
  // the last update, 0.025.
  EXPECT_NEAR(object.getOneTimer(0)->getFraction(), 0.125f, 1e-3f);
  s.hold(NoteStepper::kCameraNote, false);
  // The release has to be rendered to be noticed; without this frame the next press would look
  // like the old one still held.
  drawsOf(s, 1);
  s.hold(NoteStepper::kCameraNote, true);
  drawsOf(s, 1);
  s.scene->update(0.5);
  EXPECT_NEAR(object.getOneTimer(0)->getFraction(), 0.05f, 1e-3f);
}

TEST_F(SceneBehaviourTest, HakenbogenAmbientIsWhiteWithoutTheGlowAndBlackWithIt) {
  for (bool glow : {false, true}) {
    scenes::SceneUnderTest s = glow ? scenes::hakenbogenWithGlow(*this) : scenes::hakenbogen(*this);
    auto& scene = static_cast<HakenbogenScene&>(*s.scene);
    EXPECT_EQ(scene.isGlowOn(), glow);
    drawsOf(s, 1);
    EXPECT_FLOAT_EQ(scene.getAmbient()->getColor().r, glow ? 0.0f : 1.0f);
    EXPECT_TRUE(scene.getAmbient()->isEnabled());
  }
}

TEST_F(SceneBehaviourTest, AnObjectWithoutCamerasLeavesTheCameraWhereItWas) {
  // Written by hand because the hakenbogen makers would write an object with a viewpoint under
  // this name.
  object("hakenbogen", scenes::cube("arc", 1.0f, 0, 0, 6, true));
  // Declared before the scene, so it is destroyed after the scene that was given its pointer.
  TestDemoParent parent(renderer.get());
  RefPtr<HakenbogenScene> scene(new HakenbogenScene(&parent));
  parent.setChild(scene.get());
  scene->create();
  Matrix before(Vector(1, 2, 3));
  renderer->setCameraMatrix(before);
  renderer->beginScene();
  parent.render(nullptr, 1);
  renderer->endScene();
  EXPECT_TRUE(renderer->getCameraMatrix().equals(before));
}

TEST_F(SceneBehaviourTest, ColoramaBuildsItsWallsOnceAndShowsOneObjectAtATime) {
  scenes::SceneUnderTest s = scenes::colorama(*this);
  Effect35& boxes = *static_cast<ColoramaScene&>(*s.scene).getBoxes();
  EXPECT_EQ(boxes.getBoxCount(), 0);
  const uint64_t figure = drawsOf(s, 1);
  // The walls are built in the first render, not in create: 24 x 24 = 576 boxes. A second build
  // would raise the count checked after the glow pass.
  EXPECT_EQ(boxes.getBoxCount(), 576);
  const Vector camera = renderer->getCameraMatrix().getPosition();
  EXPECT_NEAR(camera.z, -1000.0f, 0.01f);
  EXPECT_NEAR(camera.x, 0.0f, 0.01f);
  s.runFor(0.5);
  drawsOf(s, 4);
  EXPECT_EQ(boxes.getBoxCount(), 576);
  // The wave moves the boxes: box (3, 5) at its place of the moment.
  Vector corner0 = boxes.getMesh()->vertices[8 * (24 * 5 + 3)];
  expectNear(corner0, ColoramaScene::wallBox(3, 5, 0.5f) + Vector(-80, 80, -80));
  // "dorinObj1" has two mesh nodes, "colorama" one: eight copies each.
  s.hold(ColoramaScene::kColoramaNote, true);
  // Sixteen draws of the first object give way to eight of the other. The note is then released,
  // so the strands are measured against the full figure and account for one draw.
  EXPECT_EQ(drawsOf(s, 1), figure - 8);
  s.hold(ColoramaScene::kColoramaNote, false);
  s.hold(ColoramaScene::kStrandsOffNote, true);
  EXPECT_EQ(drawsOf(s, 1), figure - 1);
}

}  // namespace
