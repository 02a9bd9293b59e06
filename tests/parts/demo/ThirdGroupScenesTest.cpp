// The metaball, bubble, UFO and second tunnel scenes under the stand-in demo
// part, drawn headless with pictures of one colour: the regions each lights
// at a time, with notes held, per pass; the cameras the notes step through;
// and what each scene does of its own.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "TestDemoParent.h"
#include "parts/demo/BubbleScene.h"
#include "parts/demo/MetaballScene.h"
#include "parts/demo/Tunnel2Scene.h"
#include "parts/demo/UfoScene.h"
#include "support/DrawerFixture.h"

namespace {

// A flat square of 2 x 2 engine units facing -z, for the UFO's object.
const char* const kSquareObject =
    "DEF square Transform { children [ Shape { geometry IndexedFaceSet { "
    "coord Coordinate { point [ -10 -10 0, 10 -10 0, 10 10 0, -10 10 0 ] } "
    "coordIndex [ 0 1 2 -1, 0 2 3 -1 ] solid FALSE } } ] }\n";

// A scene made and created under the parent, drawn through it.
class SceneUnderTest {
 public:
  virtual ~SceneUnderTest() = default;
  virtual DemoScene* scene() = 0;
  // The camera's eye at position i and scene time t.
  virtual Vector eye(int i, double t) const = 0;
};

template <class S>
class Made : public SceneUnderTest {
 public:
  Made(TestDemoParent* parent, std::function<Vector(int, double)> eyeAt) : made(new S(parent)), eyes(std::move(eyeAt)) {
    made->create();
  }
  DemoScene* scene() override { return made.get(); }
  Vector eye(int i, double t) const override { return eyes(i, t); }
  S* get() { return made.get(); }

 private:
  RefPtr<S> made;
  std::function<Vector(int, double)> eyes;
};

// The scenes' pictures in colours that tell them apart, the generator
// seeded as the scenes' expectations were worked out with.
class ThirdGroupScenesTest : public DrawerFixture {
 protected:
  void SetUp() override {
    DrawerFixture::SetUp();
    seedRandom(20240615u);
    for (const char* name : {"TUNNEL", "BUMP", "spikes", "chrome1"}) picture(name, Color(1, 1, 1, 1));
    picture("bubble", Color(0.2f, 0.8f, 0.3f, 1));
    picture("ufonew", Color(0.9f, 0.3f, 0.3f, 1));
    picture("tunnel2", Color(1, 1, 0, 1));
    object("dorinObj1", kSquareObject);
    parent = std::make_unique<TestDemoParent>(renderer.get());
  }
  void TearDown() override {
    if (parent != nullptr) parent->setChild(nullptr);
    EXPECT_FALSE(sysIsQuitRequested()) << "no fatal error while drawing";
    parent.reset();
    DrawerFixture::TearDown();
  }

  std::unique_ptr<SceneUnderTest> make(const char* name) {
    const std::string which(name);
    if (which == "metaball") {
      return std::make_unique<Made<MetaballScene>>(parent.get(),
                                                  [](int i, double) { return MetaballScene::cameraEye(i); });
    }
    if (which == "bubble") return std::make_unique<Made<BubbleScene>>(parent.get(), BubbleScene::cameraEye);
    if (which == "ufo") return std::make_unique<Made<UfoScene>>(parent.get(), UfoScene::cameraEye);
    if (which == "tunnel2") return std::make_unique<Made<Tunnel2Scene>>(parent.get(), Tunnel2Scene::cameraEye);
    return nullptr;
  }

  // Drives the scene as the demo part does: the notes held, then one
  // render in the pass, read back; `background` is the colour the scene
  // clears to.
  Frame show(SceneUnderTest& under, const std::vector<int>& notes, int pass,
             const Color& background = Color(0, 0, 0, 1)) {
    for (int slot = 0; slot < TestDemoParent::kNotes; ++slot) parent->setNote(slot, 0);
    for (int slot : notes) parent->setNote(slot, 100);
    parent->setChild(under.scene());
    return frame([&] { parent->render(nullptr, pass); }, background.toARGB() & 0x00FFFFFFu);
  }

  std::unique_ptr<TestDemoParent> parent;
};

// A region is clear when no pixel is more than this away from the clear
// colour.
constexpr int kClear = 3;

struct LitProbe {
  Region where;
  bool lit;
};

struct SceneRow {
  const char* scene;
  double time;
  std::vector<int> notes;
  int pass;
  Color background;
  std::vector<LitProbe> probes;
};

const Color kBlack(0, 0, 0, 1);
const Color kFog(0.3f, 0.5f, 0.6f, 1);
const Color kDarkBlue(0.04f, 0.08f, 0.2f, 1);
const Color kGrey(0.15f, 0.16f, 0.17f, 1);

constexpr Region kCentre{0.4f, 0.4f, 0.6f, 0.6f, "centre"};
constexpr Region kTopEdge{0.0f, 0.0f, 1.0f, 0.1f, "top edge"};
constexpr Region kBottomLeft{0.0f, 0.7f, 0.3f, 1.0f, "bottom left"};
constexpr Region kUpperRight{0.6f, 0.0f, 1.0f, 0.3f, "upper right"};

TEST_F(ThirdGroupScenesTest, EachSceneLightsItsRegionsByTimeNotesAndPass) {
  const SceneRow rows[] = {
      // Inside the spiky tube over the fog colour, the metaballs before it.
      {"metaball", 0.0, {}, 1, kFog, {{kCentre, true}, {kTopEdge, true}, {kBottomLeft, true}}},
      {"metaball", 0.0, {}, 16, kBlack, {{kCentre, true}, {kTopEdge, true}}},
      // The glow pass: black, the tube stays out, the balls (upper right) glow.
      {"metaball", 0.0, {}, 4, kBlack, {{kUpperRight, true}, {kBottomLeft, false}}},
      {"metaball", 0.0, {}, 2, kBlack, {{region::whole, false}}},
      {"metaball", 0.0, {}, 32, kBlack, {{region::whole, false}}},
      {"metaball", 0.0, {}, 1 | PassFlag::cubeFace(2), kFog, {{region::whole, false}}},
      // Inside the sphere of bubble boxes, the rings before them; the glow
      // pass shows the boxes only.
      {"bubble", 0.0, {}, 1, kDarkBlue, {{kCentre, true}, {kTopEdge, true}, {kBottomLeft, true}}},
      {"bubble", 0.0, {}, 4, kDarkBlue, {{kCentre, true}, {kTopEdge, true}}},
      {"bubble", 0.0, {}, 8, kDarkBlue, {{region::whole, false}}},
      {"bubble", 1.5, {NoteStepper::kCameraNote}, 16, kDarkBlue, {{kCentre, true}, {kBottomLeft, true}}},
      // The UFO's boxes all around, its strands at the centre.
      {"ufo", 0.0, {}, 1, kGrey, {{kCentre, true}, {kTopEdge, true}}},
      {"ufo", 0.5, {}, 32, kGrey, {{region::whole, false}}},
      // The water room all around; outside the main passes nothing at all.
      {"tunnel2", 1.0, {}, 1, kGrey, {{kCentre, true}, {kTopEdge, true}, {kBottomLeft, true}}},
      {"tunnel2", 1.0, {Tunnel2Scene::kBundlesNote}, 16, kGrey, {{kCentre, true}, {kTopEdge, true}}},
      {"tunnel2", 1.0, {Tunnel2Scene::kPictureNote}, 4, kBlack, {{region::whole, false}}},
      {"tunnel2", 1.0, {Tunnel2Scene::kPictureNote}, 8, kBlack, {{region::whole, false}}},
  };
  // One scene of each kind, advanced to each row's time (rows of a scene
  // run in time order).
  std::map<std::string, std::unique_ptr<SceneUnderTest>> made;
  for (const SceneRow& row : rows) {
    std::unique_ptr<SceneUnderTest>& under = made[row.scene];
    if (under == nullptr) under = make(row.scene);
    parent->setChild(under->scene());
    parent->update(row.time - under->scene()->getTime());
    const Frame seen = show(*under, row.notes, row.pass, row.background);
    for (const LitProbe& probe : row.probes) {
      if (probe.lit) {
        EXPECT_TRUE(seen.drawn(probe.where)) << row.scene << " at " << row.time << ", pass " << row.pass;
      } else {
        EXPECT_LE(seen.difference(probe.where), kClear) << row.scene << " at " << row.time << ", pass " << row.pass;
      }
    }
  }
}

TEST_F(ThirdGroupScenesTest, TheCameraNoteStepsTheCameraOnItsPressAndFourPressesComeBack) {
  // A main pass with cube-face bits places the camera and draws nothing.
  const int placing = PassFlag::normal | PassFlag::cubeFace(0);
  for (const char* name : {"metaball", "bubble", "ufo", "tunnel2"}) {
    std::unique_ptr<SceneUnderTest> under = make(name);
    const double t = under->scene()->getTime();
    show(*under, {}, placing);
    for (int press = 1; press <= 4; ++press) {
      show(*under, {NoteStepper::kCameraNote}, placing);
      show(*under, {NoteStepper::kCameraNote}, PassFlag::glow);  // held: no further step, in any pass
      show(*under, {NoteStepper::kCameraNote}, placing);
      Vector at = renderer->getCameraMatrix().getPosition();
      EXPECT_NEAR((at - under->eye(press % 4, t)).length(), 0.0f, 1e-2f) << name << ", press " << press;
      show(*under, {}, placing);
    }
  }
}

TEST_F(ThirdGroupScenesTest, TheGlowAddsTheGlowPassOntoTheMainPass) {
  RefPtr<GlowFilter> glow(new GlowFilter(renderer.get()));
  glow->init(10, 0.05f);
  RefPtr<MetaballScene> scene(new MetaballScene(parent.get()));
  scene->create();
  parent->setChild(scene.get());
  parent->update(0.0);
  const uint32_t fog = kFog.toARGB() & 0x00FFFFFFu;
  auto ballsGreen = [&] { return frame([&] { parent->render(nullptr, PassFlag::normal); }, fog).mean(kUpperRight, 8); };
  const double without = ballsGreen();
  scene->setGlow(glow);
  EXPECT_GT(ballsGreen(), without + 2.0);
  scene->setGlow(RefPtr<GlowFilter>());
  EXPECT_NEAR(ballsGreen(), without, 1.0) << "an empty filter draws no glow";
}

TEST_F(ThirdGroupScenesTest, TheUfoObjectStartsScaledTurnedHalfwayAboutYAndRaised) {
  Matrix expected;
  expected.setRotationY(3.1415927f);
  expected.scaleBasis(5.0f);
  expected.setPosition(0, 100, 0);
  const Matrix at = UfoScene::objectPlacement(0.0);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(at.m[i], expected.m[i], 1e-3f) << "element " << i;
}

TEST_F(ThirdGroupScenesTest, TunnelPictureSlidesFromANewPlaceEachPressAndShowsTheInnerScene) {
  Made<Tunnel2Scene> tunnel(parent.get(), Tunnel2Scene::cameraEye);
  Tunnel2Scene& scene = *tunnel.get();
  // The picture always covers this strip, wherever it starts.
  constexpr Region picture{0.2f, 0.46f, 0.4f, 0.54f, "the picture's strip"};
  auto greenOverBlue = [&](const Frame& seen) { return seen.mean(picture, 8) - seen.mean(picture, 0); };

  // Never shown: the inner scene is not drawn, so it never sees the camera
  // note.
  show(tunnel, {NoteStepper::kCameraNote}, 1, kGrey);
  Frame seen = show(tunnel, {}, 1, kGrey);
  EXPECT_EQ(scene.getInnerScene()->getCameraIndex(), 0);
  EXPECT_LT(greenOverBlue(seen), 0.0) << "the chrome water there";

  seen = show(tunnel, {Tunnel2Scene::kPictureNote}, 1, kGrey);
  const float firstX = Tunnel2Scene::getPictureX();
  EXPECT_GE(firstX, -0.4f);
  EXPECT_LE(firstX, 0.0f);
  EXPECT_GT(greenOverBlue(seen), 0.0) << "the bubble scene's picture there";
  parent->update(0.6);  // 0.3 scene seconds
  show(tunnel, {Tunnel2Scene::kPictureNote, NoteStepper::kCameraNote}, 1, kGrey);
  EXPECT_NEAR(Tunnel2Scene::getPictureX() - firstX, 0.1f, 1e-5f) << "a third of the scene time";
  EXPECT_EQ(scene.getInnerScene()->getCameraIndex(), 1) << "drawn, the inner scene steps its own camera";

  show(tunnel, {}, 1, kGrey);
  show(tunnel, {Tunnel2Scene::kPictureNote}, 1, kGrey);
  EXPECT_NE(Tunnel2Scene::getPictureX(), firstX) << "a new press starts at a new place";
}

}  // namespace
