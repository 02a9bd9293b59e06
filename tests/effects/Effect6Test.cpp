// The mirror floor: the scene drawn again reflected in the floor, kept
// below it, and the floor multiplied over it; nothing shows on the wrong
// side of the plane.
#include "effects/Effect6.h"

#include "EffectSceneFixture.h"

namespace {

class MirrorFloorTest : public EffectSceneTest {
 protected:
  void SetUp() override {
    EffectSceneTest::SetUp();
    picture("dpt - hochglanzlackweiss1", Color(1, 1, 1, 1));
    mirror = new Effect6(renderer.get());
    // As the viewer parts place it: the plane y = -100.
    Matrix floorPlace;
    floorPlace.setPosition(0, -100, 0);
    mirror->init(Vector(0, -100, 0), Vector(1, -100, 0), Vector(0, -100, 1), floorPlace);
  }
  void TearDown() override {
    // The effect was built on the renderer, so it is released before the base class tears down.
    mirror = nullptr;
    EffectSceneTest::TearDown();
  }

  // A red box standing on the floor and a blue one buried under it, drawn
  // as a part draws its scene around the floor's two calls.
  void useScene() {
    standing = box(Vector(-25, -100, -25), Vector(25, -50, 25), Color(1, 0, 0, 1));
    buried = box(Vector(75, -200, -25), Vector(125, -150, 25), Color(0, 0, 1, 1));
    // Runs twice in a normal frame: renderFloor re-enters it with the mirrored flag, and the inner
    // renderFloor asks for no further pass, which ends the recursion.
    part.scene = [this](Renderable* requester, int passFlags) {
      mirror->setClipPlane(requester, passFlags);
      draw(standing);
      draw(buried);
      mirror->renderFloor(requester, passFlags);
    };
    // The view is as wide as its distance. The target is 340 away, so about 170 shows to each side
    // there, enough for the probe at x = -150.
    renderer->setFrustum(Frustum(-0.5f, -0.5f, 0.5f, 0.5f, 1.0f, 3000.0f, false));
    look(Vector(0, 60, -300), Vector(0, -100, 0));
  }

  RefPtr<Effect6> mirror;
  RefPtr<Mesh> standing;
  RefPtr<Mesh> buried;
  StandInPart part;
};

TEST_F(MirrorFloorTest, TheBoxShowsMirroredBelowTheFloorAndNothingFromBelowShowsAbove) {
  useScene();
  mirror->setActive(true);
  drawFrame(Color(0, 0, 0, 1), [&] { part.render(nullptr, PassFlag::normal); });
  ASSERT_EQ(part.passes, (std::vector<int>{PassFlag::normal, PassFlag::mirrored}));
  // Reflection in the floor takes y to -200 - y. The probe at -115 therefore shows the box's -85,
  // and the buried box, -200 to -150, would land at -50 to 0, around the probe at -25.
  const struct {
    Vector at;
    int red;
    int blue;
    const char* what;
  } probes[] = {
      {Vector(0, -75, -25), 255, 0, "the box's front"},
      {Vector(0, -115, -25), 153, 0, "its image in the floor: red x the floor's tint 0.6"},
      {Vector(100, -25, -25), 0, 0, "where the buried box's image would stand above the floor"},
      {Vector(100, -175, -25), 0, 0, "the buried box itself, cut by the plane"},
      {Vector(-150, -100, 0), 0, 0, "the bare floor over the black background"},
  };
  for (const auto& p : probes) {
    const uint32_t got = pixelAt(p.at);
    EXPECT_NEAR(red(got), p.red, 12) << p.what << " " << std::hex << got;
    EXPECT_NEAR(blue(got), p.blue, 12) << p.what << " " << std::hex << got;
  }
  EXPECT_EQ(renderer->getRenderState(RenderStateId::clipPlanes) & 1, 0) << "the floor switches its plane off";
  EXPECT_FALSE(renderer->isMirrored());
}

TEST_F(MirrorFloorTest, AnInactiveFloorLeavesTheSceneAsItIs) {
  useScene();
  mirror->setActive(false);
  drawFrame(Color(0, 0, 0, 1), [&] { part.render(nullptr, PassFlag::normal); });
  EXPECT_EQ(part.passes, std::vector<int>{PassFlag::normal});
  EXPECT_GT(blue(pixelAt(Vector(100, -175, -25))), 240) << "nothing cut: the buried box shows";
  EXPECT_LT(red(pixelAt(Vector(0, -115, -25))), 12) << "no image in the floor";
  EXPECT_EQ(renderer->getRenderState(RenderStateId::clipPlanes), 0);
}

// Per pass: which plane is set, whether the scene is drawn again mirrored
// and whether the floor is drawn (and how).
TEST_F(MirrorFloorTest, EachPassGetsItsPlaneItsImageAndItsFloor) {
  // The bits act separately: with normal and mirrored both set, the mirrored bit turns the plane
  // over and leaves out the floor, while the normal bit still asks for the image.
  const struct {
    int passFlags;
    float planeY;  // y of the clip plane's normal; 0 when none is set
    bool mirrored;
    bool floor;
  } rows[] = {
      {PassFlag::normal, 1, true, true},
      {PassFlag::secondMain, 1, true, true},
      {PassFlag::mirrored, -1, false, false},
      {PassFlag::glow, 0, false, true},
      {PassFlag::normal | PassFlag::mirrored, -1, true, false},
      {PassFlag::reflection | PassFlag::cubeFace(2), 0, false, false},
      {PassFlag::depth, 0, false, false},
  };
  mirror->setActive(true);
  for (const auto& row : rows) {
    // Becomes the active part for this row. It has no scene, so it only records passes and adds no
    // triangles to the count below.
    StandInPart recorder;
    renderer->beginScene();
    const float none[4] = {0, 0, 0, 0};
    // Clears plane 0, so that a pass which sets none reads back 0 and not the normal left by the
    // row before.
    renderer->getDevice()->SetClipPlane(0, none);
    mirror->setClipPlane(nullptr, row.passFlags);
    float plane[4] = {};
    renderer->getDevice()->GetClipPlane(0, plane);
    EXPECT_EQ(plane[1], row.planeY) << "pass " << row.passFlags;
    EXPECT_EQ(renderer->getRenderState(RenderStateId::clipPlanes) & 1, row.planeY != 0 ? 1 : 0);
    const int triangles = frameTriangleCount;
    mirror->renderFloor(nullptr, row.passFlags);
    EXPECT_EQ(recorder.passes, row.mirrored ? std::vector<int>{PassFlag::mirrored} : std::vector<int>{})
        << "pass " << row.passFlags;
    EXPECT_EQ(frameTriangleCount - triangles, row.floor ? 2 : 0) << "pass " << row.passFlags;
    if (row.floor) {
      EXPECT_EQ(renderer->getRenderState(RenderStateId::destinationBlend), row.passFlags == PassFlag::glow
                                                                              ? RenderStateValue::blendZero
                                                                              : RenderStateValue::blendSourceColor);
    }
    renderer->endScene();
  }
}

TEST_F(MirrorFloorTest, AnAlreadyMirroredRendererIsUnmirroredForTheImageAndBackAfter) {
  mirror->setActive(true);
  // Starts as true so that the check below also fails if the mirrored pass never runs.
  bool mirroredDuringImage = true;
  Matrix globalDuringImage;
  part.scene = [&](Renderable*, int passFlags) {
    if (passFlags != PassFlag::mirrored) return;
    mirroredDuringImage = renderer->isMirrored();
    globalDuringImage = renderer->getGlobalTransform();
  };
  renderer->beginScene();
  renderer->setMirrored(true);
  mirror->renderFloor(nullptr, PassFlag::normal);
  EXPECT_FALSE(mirroredDuringImage);
  EXPECT_TRUE(globalDuringImage.equals(mirror->getReflection()));
  EXPECT_TRUE(renderer->isMirrored());
  EXPECT_TRUE(renderer->getGlobalTransform().equals(Matrix()));
  renderer->setMirrored(false);
  renderer->endScene();
  // The reflection is the mirror in y = -100: (3, 20, 5) goes to (3, -220, 5).
  Vector p(3, 20, 5);
  p.transformCoord(mirror->getReflection());
  EXPECT_NEAR(p.y, -220.0f, 1e-3f);
  EXPECT_NEAR(p.x, 3.0f, 1e-4f);
}

}  // namespace
