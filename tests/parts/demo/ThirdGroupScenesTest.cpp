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
#include "effects/EffectDrawing.h"
#include "parts/demo/BubbleScene.h"
#include "parts/demo/MetaballScene.h"
#include "parts/demo/Tunnel2Scene.h"
#include "parts/demo/UfoScene.h"
#include "support/DefaultData.h"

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

class ThirdGroupScenesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!drawing.ready()) GTEST_SKIP() << "no device";
    for (const char* name : {"TUNNEL", "BUMP", "spikes", "chrome1"}) drawing.picture(name, Color(1, 1, 1, 1));
    drawing.picture("bubble", Color(0.2f, 0.8f, 0.3f, 1));
    drawing.picture("ufonew", Color(0.9f, 0.3f, 0.3f, 1));
    drawing.picture("tunnel2", Color(1, 1, 0, 1));
    drawing.object("dorinObj1", kSquareObject);
    parent = std::make_unique<TestDemoParent>(drawing.renderer());
  }
  void TearDown() override {
    if (parent != nullptr) parent->setChild(nullptr);
    EXPECT_FALSE(sysIsQuitRequested()) << "no fatal error while drawing";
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

  // Drives the scene as the demo part does: the notes held, then
  // one render in the pass; `background` is the colour the scene clears to.
  void show(SceneUnderTest& under, const std::vector<int>& notes, int pass,
            const Color& background = Color(0, 0, 0, 1)) {
    for (int slot = 0; slot < TestDemoParent::kNotes; ++slot) parent->setNote(slot, 0);
    for (int slot : notes) parent->setNote(slot, 100);
    parent->setChild(under.scene());
    drawing.frame([&] { parent->render(nullptr, pass); }, background);
  }

  EffectDrawing drawing;
  std::unique_ptr<TestDemoParent> parent;
};

struct Probe {
  FrameRegion where;
  bool lit;
};

struct SceneRow {
  const char* scene;
  double time;
  std::vector<int> notes;
  int pass;
  Color background;
  std::vector<Probe> probes;
};

const Color kBlack(0, 0, 0, 1);
const Color kFog(0.3f, 0.5f, 0.6f, 1);
const Color kDarkBlue(0.04f, 0.08f, 0.2f, 1);
const Color kGrey(0.15f, 0.16f, 0.17f, 1);

const FrameRegion kCentre{0.4f, 0.4f, 0.6f, 0.6f};
const FrameRegion kTopEdge{0.0f, 0.0f, 1.0f, 0.1f};
const FrameRegion kBottomLeft{0.0f, 0.7f, 0.3f, 1.0f};

TEST_F(ThirdGroupScenesTest, EachSceneLightsItsRegionsByTimeNotesAndPass) {
  const SceneRow rows[] = {
      // Inside the spiky tube over the fog colour, the metaballs before it.
      {"metaball", 0.0, {}, 1, kFog, {{kCentre, true}, {kTopEdge, true}, {kBottomLeft, true}}},
      {"metaball", 0.0, {}, 16, kBlack, {{kCentre, true}, {kTopEdge, true}}},
      // The glow pass: black, the tube stays out, the balls (upper right) glow.
      {"metaball", 0.0, {}, 4, kBlack, {{{0.6f, 0.0f, 1.0f, 0.3f}, true}, {kBottomLeft, false}}},
      {"metaball", 0.0, {}, 2, kBlack, {{EffectDrawing::whole, false}}},
      {"metaball", 0.0, {}, 32, kBlack, {{EffectDrawing::whole, false}}},
      {"metaball", 0.0, {}, 1 | PassFlag::cubeFace(2), kFog, {{EffectDrawing::whole, false}}},
      // Inside the sphere of bubble boxes, the rings before them; the glow
      // pass shows the boxes only.
      {"bubble", 0.0, {}, 1, kDarkBlue, {{kCentre, true}, {kTopEdge, true}, {kBottomLeft, true}}},
      {"bubble", 0.0, {}, 4, kDarkBlue, {{kCentre, true}, {kTopEdge, true}}},
      {"bubble", 0.0, {}, 8, kDarkBlue, {{EffectDrawing::whole, false}}},
      {"bubble", 1.5, {12}, 16, kDarkBlue, {{kCentre, true}, {kBottomLeft, true}}},
      // The UFO's boxes all around, its strands at the centre.
      {"ufo", 0.0, {}, 1, kGrey, {{kCentre, true}, {kTopEdge, true}}},
      {"ufo", 0.5, {}, 32, kGrey, {{EffectDrawing::whole, false}}},
      // The water room all around; outside the main passes nothing at all.
      {"tunnel2", 1.0, {}, 1, kGrey, {{kCentre, true}, {kTopEdge, true}, {kBottomLeft, true}}},
      {"tunnel2", 1.0, {16}, 16, kGrey, {{kCentre, true}, {kTopEdge, true}}},
      {"tunnel2", 1.0, {14}, 4, kBlack, {{EffectDrawing::whole, false}}},
      {"tunnel2", 1.0, {14}, 8, kBlack, {{EffectDrawing::whole, false}}},
  };
  // One scene of each kind, advanced to each row's time (rows of a scene
  // run in time order).
  std::map<std::string, std::unique_ptr<SceneUnderTest>> made;
  for (const SceneRow& row : rows) {
    std::unique_ptr<SceneUnderTest>& under = made[row.scene];
    if (under == nullptr) under = make(row.scene);
    parent->setChild(under->scene());
    parent->update(row.time - under->scene()->getTime());
    show(*under, row.notes, row.pass, row.background);
    for (const Probe& probe : row.probes) {
      if (probe.lit) {
        EXPECT_GT(drawing.litPixels(probe.where), 0) << row.scene << " at " << row.time << ", pass " << row.pass;
      } else {
        EXPECT_TRUE(drawing.isClear(probe.where)) << row.scene << " at " << row.time << ", pass " << row.pass;
      }
    }
  }
}

TEST_F(ThirdGroupScenesTest, NoteTwelveStepsTheCameraOnItsPressAndFourPressesComeBack) {
  // A main pass with cube-face bits places the camera and draws nothing.
  const int placing = PassFlag::normal | PassFlag::cubeFace(0);
  for (const char* name : {"metaball", "bubble", "ufo", "tunnel2"}) {
    std::unique_ptr<SceneUnderTest> under = make(name);
    const double t = under->scene()->getTime();
    show(*under, {}, placing);
    for (int press = 1; press <= 4; ++press) {
      show(*under, {12}, placing);
      show(*under, {12}, PassFlag::glow);  // held: no further step, in any pass
      show(*under, {12}, placing);
      Vector at = drawing.renderer()->getCameraMatrix().getPosition();
      EXPECT_NEAR((at - under->eye(press % 4, t)).length(), 0.0f, 1e-2f) << name << ", press " << press;
      show(*under, {}, placing);
    }
  }
}

TEST_F(ThirdGroupScenesTest, TheGlowAddsTheGlowPassOntoTheMainPass) {
  RefPtr<GlowFilter> glow(new GlowFilter(drawing.renderer()));
  glow->init(10, 0.05f);
  RefPtr<MetaballScene> scene(new MetaballScene(parent.get()));
  scene->create();
  parent->setChild(scene.get());
  parent->update(0.0);
  const FrameRegion balls{0.6f, 0.0f, 1.0f, 0.3f};
  drawing.frame([&] { parent->render(nullptr, PassFlag::normal); }, kFog);
  const float without = drawing.meanChannel(balls, 8);
  scene->setGlow(glow);
  drawing.frame([&] { parent->render(nullptr, PassFlag::normal); }, kFog);
  EXPECT_GT(drawing.meanChannel(balls, 8), without + 2.0f);
  scene->setGlow(RefPtr<GlowFilter>());
  drawing.frame([&] { parent->render(nullptr, PassFlag::normal); }, kFog);
  EXPECT_NEAR(drawing.meanChannel(balls, 8), without, 1.0f) << "an empty filter draws no glow";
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
  const FrameRegion picture{0.2f, 0.46f, 0.4f, 0.54f};
  auto greenOverBlue = [&] { return drawing.meanChannel(picture, 8) - drawing.meanChannel(picture, 0); };

  // Never shown: the inner scene is not drawn, so it never sees note 12.
  show(tunnel, {12}, 1, kGrey);
  show(tunnel, {}, 1, kGrey);
  EXPECT_EQ(scene.getInnerScene()->getCameraIndex(), 0);
  EXPECT_LT(greenOverBlue(), 0.0f) << "the chrome water there";

  show(tunnel, {14}, 1, kGrey);
  const float firstX = Tunnel2Scene::getPictureX();
  EXPECT_GE(firstX, -0.4f);
  EXPECT_LE(firstX, 0.0f);
  EXPECT_GT(greenOverBlue(), 0.0f) << "the bubble scene's picture there";
  parent->update(0.6);  // 0.3 scene seconds
  show(tunnel, {14, 12}, 1, kGrey);
  EXPECT_NEAR(Tunnel2Scene::getPictureX() - firstX, 0.1f, 1e-5f) << "a third of the scene time";
  EXPECT_EQ(scene.getInnerScene()->getCameraIndex(), 1) << "drawn, the inner scene steps its own camera";

  show(tunnel, {}, 1, kGrey);
  show(tunnel, {14}, 1, kGrey);
  EXPECT_NE(Tunnel2Scene::getPictureX(), firstX) << "a new press starts at a new place";
}

TEST_F(ThirdGroupScenesTest, EachSceneRendersItsPictureOnTheDefaultData) {
  DefaultDataScope data;
  const struct {
    const char* scene;
    Color background;
  } rows[] = {{"metaball", kFog}, {"bubble", kDarkBlue}, {"ufo", kGrey}, {"tunnel2", kGrey}};
  for (const auto& row : rows) {
    std::unique_ptr<SceneUnderTest> under = make(row.scene);
    parent->setChild(under->scene());
    parent->update(1.0);
    show(*under, {}, PassFlag::normal, row.background);
    EXPECT_GT(drawing.litPixels(kCentre), 0) << row.scene;
    EXPECT_GT(drawing.litPixels(EffectDrawing::whole), 64 * 64 / 4) << row.scene << ": a picture over the background";
    EXPECT_FALSE(sysIsQuitRequested()) << row.scene << ": every file of the default data found";
  }
}

}  // namespace
