// The grow-tube, wavy-tube, ripple-grid and cube-sphere scenes under the
// stand-in demo part, headless, pixels read back: one table of (scene, frames
// shown, notes held, pass) against regions expected lit, in a picture's
// colour, or left at the clear colour; the note-stepped cameras; and what
// each scene advances when.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/CameraFrustum.h"
#include "effects/GlowFilter.h"
#include "parts/demo/CubeSphereScene.h"
#include "parts/demo/GrowTubeScene.h"
#include "parts/demo/RippleGridScene.h"
#include "parts/demo/WavyTubeScene.h"
#include "SceneDrawers.h"
#include "support/FrameColours.h"

namespace {

// Length of one shown frame in seconds. The expected values are built from it: 45 frames are 1.5 s
// of scene time, 15 are 0.5 s, and a tube that grows 3 units a second gains 0.1 per frame.
constexpr double kFrame = 1.0 / 30.0;
// What the test clears to before a pass, so that a scene that does not
// clear leaves it standing.
constexpr uint32_t kMarker = 0x800080u;
// With this clear colour an untouched region cannot tell a pass that clears to black from one that
// leaves the target alone. Rows that must show that nothing was cleared use kMarker instead.
constexpr uint32_t kBlack = 0x000000u;

// Lets a table row name a scene class as a value. A new enumerator needs a case in sceneName and
// in make(SceneKind), and a cast in the camera note test.
enum class SceneKind { growTube, wavyTube, rippleGrid, cubeSphere };

const char* sceneName(SceneKind kind) {
  switch (kind) {
    case SceneKind::growTube: return "GrowTubeScene";
    case SceneKind::wavyTube: return "WavyTubeScene";
    case SceneKind::rippleGrid: return "RippleGridScene";
    case SceneKind::cubeSphere: return "CubeSphereScene";
  }
  return "?";
}

// The scenes' pictures in colours that tell them apart, under the demo
// part's view; the scene under test is created under a stand-in demo part
// of its own (scenes::created).
class TubesGridCloudScenesTest : public DrawerFixture {
 protected:
  // The base runs first because the last line needs its renderer. The colours let a colour probe
  // name a picture: sv1_spheres is red and spheres is blue, so a cloud that shows red and no blue
  // mirrors the former.
  void SetUp() override {
    DrawerFixture::SetUp();
    picture("Flare", Color(1, 1, 1, 1));
    picture("TRONIC", Color(1, 0, 0, 1));
    picture("TUNNEL", Color(1, 0, 0, 1));
    picture("kreis", Color(1, 1, 1, 1));
    picture("tronic2", Color(1, 1, 0, 1));
    picture("farbverl1", Color(0, 1, 0, 1));
    cubePictures("spheres", Color(0, 0, 1, 1));
    cubePictures("sv1_spheres", Color(1, 0, 0, 1));
    CameraFrustum::useFarScene(renderer.get());
  }
  // The scene goes before the fixture it was created from is torn down.
  void TearDown() override {
    shown.reset();
    DrawerFixture::TearDown();
  }

  // The scene under test from now on; the one before goes first.
  template <class S>
  S* make() {
    // An assignment evaluates its right side first, so without this reset the old scene would
    // still exist while the new one is being created.
    shown.reset();
    shown = scenes::created<S>(*this);
    // The pointer is borrowed: shown owns the scene, and the next make or TearDown ends its life.
    return &scenes::sceneOf<S>(shown);
  }

  // Chooses the scene type at run time for the table tests. A test that needs the scene's own
  // getters calls the template directly.
  DemoScene* make(SceneKind kind) {
    switch (kind) {
      case SceneKind::growTube: return make<GrowTubeScene>();
      case SceneKind::wavyTube: return make<WavyTubeScene>();
      case SceneKind::rippleGrid: return make<RippleGridScene>();
      case SceneKind::cubeSphere: return make<CubeSphereScene>();
    }
    return nullptr;
  }

  // Replaces the held set instead of adding to it, so hold({}) releases whatever was held before.
  void hold(const std::vector<int>& notes) { shown.holdOnly(notes); }
  // Advances the scene by kFrame and then draws it. The order matters to parts that start on their
  // first drawing: the frame that starts them does not yet add to their time.
  void showFrame() { shown.showFrame(*renderer, kFrame); }

  // The pass on the test's clear colour, read back.
  Frame drawPass(int passFlags, uint32_t clearColour = kMarker) {
    return frame([&] { shown.render(passFlags); }, clearColour);
  }
  // Gives tests update and render separately, so they can let time pass without drawing, or draw
  // several passes without time passing between them.
  TestDemoParent& parent() { return *shown.parent; }

  scenes::SceneUnderTest shown;
};

// A row gets a fresh scene, holds its notes while the frames are shown, then draws one more pass
// and probes that. Several rows work in pairs: the ripple grid without notes must show no red, and
// with its tube note it must show some, which ties the red to the tube.
TEST_F(TubesGridCloudScenesTest, EachSceneShowsWhatItsNotesAndPassCallFor) {
  struct Row {
    const char* what;
    SceneKind scene;
    // Frames drawn before the pass that is read back, so that tubes have grown and parts that
    // start on their first drawing are running.
    int frames;
    // Stays held during the frames and during the probed pass.
    std::vector<int> notes;
    int passFlags;
    // Handed to drawPass and so to the read-back, where untouched means still at this colour.
    uint32_t clearColour;  // what the test clears to before the pass
    std::vector<Probe> probes;
    // The last member of a ColourProbe says whether the colour must be present or absent. An empty
    // list checks nothing.
    std::vector<ColourProbe> colours;
  };
  // The top left corner lies away from the tubes, so a drawn corner stands for a backdrop such as
  // haze or sky box.
  const Probe corner{region::topLeft, Seen::drawn};
  const Probe untouchedCorner{region::topLeft, Seen::untouched};
  const Probe nothing{region::whole, Seen::untouched};
  const ColourProbe someBlue{region::whole, Primary::blue, true};
  const ColourProbe noRed{region::whole, Primary::red, false};
  const Row rows[] = {
      {"haze fills the view around the grown tubes", SceneKind::growTube, 45, {}, PassFlag::normal, kBlack,
       {corner, {region::centre, Seen::drawn}}, {}},
      {"the glow pass: no haze, the tubes on black", SceneKind::growTube, 45, {}, PassFlag::glow, kBlack,
       {untouchedCorner, {region::whole, Seen::drawn}}, {}},
      {"the sky box behind the mirroring tubes, in the fog", SceneKind::wavyTube, 15, {}, PassFlag::normal, kBlack,
       {corner}, {someBlue}},
      {"its no-fog note lifts the fog off the sky box", SceneKind::wavyTube, 15, {WavyTubeScene::kNoFogNote}, PassFlag::normal, kBlack, {},
       {{region::whole, Primary::green, true}, someBlue}},
      {"the glow pass shows the tubes", SceneKind::wavyTube, 15, {}, PassFlag::glow, kBlack, {}, {someBlue}},
      {"the depth pass draws nothing and clears nothing", SceneKind::wavyTube, 15, {}, PassFlag::depth, kMarker,
       {nothing}, {}},
      {"sky and grid in the fog, the tube hidden", SceneKind::rippleGrid, 15, {}, PassFlag::normal, kBlack,
       {corner}, {noRed}},
      {"its black note drops the sky, its hide-grid note the grid", SceneKind::rippleGrid, 15,
       {RippleGridScene::kHideGridNote, RippleGridScene::kBlackNote}, PassFlag::normal, kBlack,
       {nothing}, {}},
      {"its tube note shows the lit tube alone", SceneKind::rippleGrid, 15,
       {RippleGridScene::kTubeNote, RippleGridScene::kHideGridNote, RippleGridScene::kBlackNote}, PassFlag::normal, kBlack,
       {untouchedCorner}, {{region::whole, Primary::red, true}}},
      {"the mirrored pass: the sky box only", SceneKind::rippleGrid, 15, {}, PassFlag::mirrored, kBlack, {corner},
       {noRed}},
      {"the cloud mirrors sv1_spheres", SceneKind::cubeSphere, 5, {}, PassFlag::normal, kBlack, {},
       {{region::centre, Primary::red, true}, {region::whole, Primary::blue, false}}},
      {"its pulse note adds the blue pulse", SceneKind::cubeSphere, 15, {CubeSphereScene::kPulseNote}, PassFlag::normal, kBlack, {}, {someBlue}},
      {"a mirrored pass without its pulse note clears nothing", SceneKind::cubeSphere, 5, {}, PassFlag::mirrored, kMarker,
       {nothing}, {}},
      {"a mirrored pass with its pulse note clears", SceneKind::cubeSphere, 5, {CubeSphereScene::kPulseNote}, PassFlag::mirrored, kBlack,
       {nothing}, {}},
      {"the glow pass clears and draws nothing", SceneKind::cubeSphere, 5, {}, PassFlag::glow, kBlack, {nothing},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(sceneName(row.scene)) + ": " + row.what);
    make(row.scene);
    hold(row.notes);
    for (int frame = 0; frame < row.frames; ++frame) showFrame();
    Frame seen = drawPass(row.passFlags, row.clearColour);
    // An unreadable frame ends the whole test, since probes on it would mean nothing. A failed
    // probe below lets the remaining rows run.
    ASSERT_TRUE(seen.readable());
    for (const Probe& probe : row.probes) EXPECT_TRUE(seen.shows(probe)) << describe(seen, &probe, 1);
    for (const ColourProbe& probe : row.colours) EXPECT_TRUE(holds(seen, probe)) << describe(probe);
  }
}

// With the demo part's glow filter a scene draws it last in its main pass;
// the filter's glow pass renders the scene again, which advances the grow
// tubes a second time. An empty filter is no glow.
TEST_F(TubesGridCloudScenesTest, ScenesDrawTheGlowTheyAreGiven) {
  // One filter serves the scenes of both loops. The RefPtr here keeps it alive while scenes that
  // share it come and go.
  RefPtr<GlowFilter> filter(new GlowFilter(renderer.get()));
  filter->init(10, 0.05f);
  for (bool withGlow : {false, true}) {
    GrowTubeScene* grow = make<GrowTubeScene>();
    grow->setGlow(withGlow ? filter : RefPtr<GlowFilter>());
    EXPECT_EQ(grow->isGlowOn(), withGlow);
    showFrame();
    // One render adds 3 * 1/30 = 0.1 to the tube. With the filter the scene is rendered twice in
    // the frame, so the length is 0.2.
    EXPECT_NEAR(grow->getTube(0)->getLength(), (withGlow ? 2.0 : 1.0) * 3.0 * kFrame, 1e-5) << withGlow;
  }
  // The cube-sphere scene keeps the filter and never draws it.
  TargetPixels frames[2];  // the same random cloud, without and with the glow
  for (bool withGlow : {false, true}) {
    // The seed has to be set before the scene is created, in both rounds. Otherwise the two clouds
    // would differ by chance and the comparison below would say nothing about the glow.
    seedRandom(28);
    CubeSphereScene* cubes = make<CubeSphereScene>();
    cubes->setGlow(withGlow ? filter : RefPtr<GlowFilter>());
    for (int frame = 0; frame < 3; ++frame) showFrame();
    frames[withGlow ? 1 : 0] = drawPass(PassFlag::normal).pixels();
  }
  // Compares the pixels exactly, with no tolerance: the same cloud after the same three frames
  // must not change at all because a filter was set.
  EXPECT_EQ(frames[0].pixels, frames[1].pixels);
}

TEST_F(TubesGridCloudScenesTest, FogFollowsItsNotes) {
  struct Row {
    SceneKind scene;
    std::vector<int> notes;
    bool fog;
  };
  const Row rows[] = {
      {SceneKind::wavyTube, {}, true},
      {SceneKind::wavyTube, {WavyTubeScene::kNoFogNote}, false},
      {SceneKind::rippleGrid, {}, true},
      {SceneKind::rippleGrid, {RippleGridScene::kBlackNote}, false},
  };
  for (const Row& row : rows) {
    make(row.scene);
    hold(row.notes);
    renderer->beginScene();
    // Renders through the parent with no time step, as the fog depends on the held notes alone.
    // The state is read back before endScene, just after the pass that set it.
    parent().render(nullptr, PassFlag::normal);
    EXPECT_EQ(renderer->getRenderState(RenderStateId::fog) != 0, row.fog) << sceneName(row.scene);
    renderer->endScene();
  }
}

// The camera note steps the camera, on the release in the grow-tube scene and
// on the press in the others, in every pass; five steps come back to path 0.
TEST_F(TubesGridCloudScenesTest, TheCameraNoteStepsTheCameraOnItsEdge) {
  // The note is held over calls 0 and 1, so a scene that stepped while the note is down, not on
  // its edge, would be one ahead at call 1. Releases fall on calls 2, 4, 6, 8 and 10, presses on
  // 0, 3, 5, 7 and 9.
  const bool notes[] = {true, true, false, true, false, true, false, true, false, true, false};
  struct Row {
    SceneKind scene;
    int indices[11];
  };
  // On release the index reads 1 at call 2 and wraps from 4 to 0 at call 10. On press it reads 1
  // at call 0 and wraps at call 9.
  const Row rows[] = {
      {SceneKind::growTube, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 0}},
      {SceneKind::wavyTube, {1, 1, 1, 2, 2, 3, 3, 4, 4, 0, 0}},
      {SceneKind::rippleGrid, {1, 1, 1, 2, 2, 3, 3, 4, 4, 0, 0}},
      {SceneKind::cubeSphere, {1, 1, 1, 2, 2, 3, 3, 4, 4, 0, 0}},
  };
  for (const Row& row : rows) {
    make(row.scene);
    for (int i = 0; i < 11; ++i) {
      hold(notes[i] ? std::vector<int>{NoteStepper::kCameraNote} : std::vector<int>{});
      renderer->beginScene();
      // The depth pass is used because the stepping must not hang on the normal pass being drawn.
      parent().render(nullptr, PassFlag::depth);
      renderer->endScene();
      // -1 lies outside the path numbers 0 to 4, so a scene that matches none of the casts below
      // fails the comparison.
      int index = -1;
      if (auto* s = dynamic_cast<GrowTubeScene*>(shown.scene.get())) index = s->getCameraIndex();
      if (auto* s = dynamic_cast<WavyTubeScene*>(shown.scene.get())) index = s->getCameraIndex();
      if (auto* s = dynamic_cast<RippleGridScene*>(shown.scene.get())) index = s->getCameraIndex();
      if (auto* s = dynamic_cast<CubeSphereScene*>(shown.scene.get())) index = s->getCameraIndex();
      EXPECT_EQ(index, row.indices[i]) << sceneName(row.scene) << " call " << i;
    }
  }
}

TEST_F(TubesGridCloudScenesTest, CamerasCircleTheOriginOnTheirPaths) {
  GrowTubeScene* grow = make<GrowTubeScene>();
  for (int i = 0; i < 21; ++i) parent().update(0.1);  // 2.1 s: grow-tube path time 0.3
  renderer->beginScene();
  parent().render(nullptr, PassFlag::normal);
  renderer->endScene();
  Vector eye = renderer->getCameraMatrix().getPosition();
  // Sine and cosine of the same angle, 0.45 = 1.5 * 0.3, keep the eye 1000 from the y axis, while
  // its height swings by up to 200. The tolerance of 0.5 is small against that radius.
  EXPECT_NEAR(eye.x, -1000.0f * fastSin(0.45f), 0.5f);
  EXPECT_NEAR(eye.y, 200.0f * fastSin(0.3f), 0.5f);
  EXPECT_NEAR(eye.z, -1000.0f * fastCos(0.45f), 0.5f);
  // Elements 8 to 10 are the camera matrix's third row, its forward axis. For two unit vectors a
  // dot product of 1 means the same direction, so the camera looks straight at the origin.
  Vector forward(renderer->getCameraMatrix().m[8], renderer->getCameraMatrix().m[9], renderer->getCameraMatrix().m[10]);
  Vector toOrigin = Vector(0, 0, 0) - eye;
  EXPECT_NEAR(forward.dot(toOrigin.getNormalized()), 1.0f, 1e-4f);
  EXPECT_EQ(grow->getCameraIndex(), 0);

  // The wavy-tube scene's third position stands still; its fifth is its second.
  for (float t : {0.0f, 1.3f}) {
    // Positions count from 0 here: index 2 is the third, and indices 1 and 4 are the second and
    // fifth. Two times are tried because a moving position could match at one of them by chance.
    Vector fixed = WavyTubeScene::eye(2, t);
    EXPECT_FLOAT_EQ(fixed.x, -400.0f);
    EXPECT_FLOAT_EQ(fixed.z, -2000.0f);
    Vector second = WavyTubeScene::eye(1, t), fifth = WavyTubeScene::eye(4, t);
    EXPECT_FLOAT_EQ(second.y, fifth.y);
    EXPECT_FLOAT_EQ(second.x, fifth.x);
  }
}

TEST_F(TubesGridCloudScenesTest, GrowTubeSceneAdvancesItsTubesOncePerRenderOfAnyPass) {
  GrowTubeScene* grow = make<GrowTubeScene>();
  ASSERT_EQ(grow->getTubeCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(grow->getTube(i)->pathPoint(1.0f).z, -4.0f, 1e-6f);
  const Color colours[3] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
  const Vector directions[3] = {Vector(1, 0, 0), Vector(0, -1, 0), Vector(0, 0, 1)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(grow->getLight(i)->getColor().g, colours[i].g);
    EXPECT_FLOAT_EQ(grow->getLight(i)->getDirection().y, directions[i].y);
    EXPECT_FLOAT_EQ(grow->getLight(i)->getSpecularColor().b, 1.0f);
  }
  // Ten steps make one second without a render. The tubes stay at length 0, while the flare runs
  // on update; its bound is 0.99 because sums of 0.1 can round to just under 1.
  for (int frame = 0; frame < 10; ++frame) parent().update(0.1);
  EXPECT_FLOAT_EQ(grow->getTube(0)->getLength(), 0.0f);  // never rendered: standing
  EXPECT_GT(grow->getFlare()->getTime(), 0.99);
  renderer->beginScene();
  parent().render(nullptr, PassFlag::normal);
  // The length is 3 * 0.1, the last update's step and not the whole second that passed, so time
  // before the first render is not caught up. The glow pass then adds the same step again and
  // gives 0.6.
  EXPECT_NEAR(grow->getTube(2)->getLength(), 0.3f, 1e-5f);
  parent().render(nullptr, PassFlag::glow);  // the glow filter's pass advances them again
  renderer->endScene();
  EXPECT_NEAR(grow->getTube(2)->getLength(), 0.6f, 1e-5f);
}

TEST_F(TubesGridCloudScenesTest, WavyTubesStandUntilTheSceneIsFirstDrawn) {
  WavyTubeScene* wavy = make<WavyTubeScene>();
  parent().update(1.0);
  EXPECT_FALSE(wavy->getWavyTubes()->isActive());
  EXPECT_DOUBLE_EQ(wavy->getWavyTubes()->getTime(), 0.0);
  renderer->beginScene();
  // Loading is what starts the tubes. The second that passed before it counts for the scene, which
  // ends at 1.5, but not for the tubes, which end at 0.5.
  wavy->load();
  renderer->endScene();
  EXPECT_TRUE(wavy->getWavyTubes()->isActive());
  parent().update(0.5);
  EXPECT_DOUBLE_EQ(wavy->getWavyTubes()->getTime(), 0.5);
  EXPECT_DOUBLE_EQ(wavy->getTime(), 1.5);
}

// The lights are read straight after load, before a pass or an update has run, so the values are
// the ones loading leaves behind.
TEST_F(TubesGridCloudScenesTest, RippleGridSceneLightsTheTubeWithAWhiteKeyLightOfIntensity13) {
  RippleGridScene* ripple = make<RippleGridScene>();
  renderer->beginScene();
  ripple->load();
  renderer->endScene();
  DirectionalLight* key = ripple->getKeyLight();
  EXPECT_TRUE(key->isEnabled());
  EXPECT_FLOAT_EQ(key->getIntensity(), 13.0f);
  EXPECT_FLOAT_EQ(key->getColor().r, 1.0f);
  EXPECT_FLOAT_EQ(key->getColor().b, 1.0f);
  EXPECT_FLOAT_EQ(key->getSpecularColor().g, 1.0f);
  EXPECT_FLOAT_EQ(key->getDirection().z, 1.0f);
  EXPECT_TRUE(ripple->getAmbientLight()->isEnabled());
  EXPECT_FLOAT_EQ(ripple->getAmbientLight()->getColor().g, 1.0f);
}

TEST_F(TubesGridCloudScenesTest, RippleGridAdvancesOnlyWhileShownAndItsHideGridNoteIsOff) {
  RippleGridScene* ripple = make<RippleGridScene>();
  parent().update(1.0);
  EXPECT_DOUBLE_EQ(ripple->getRippleGrid()->getTime(), 0.0);  // inactive until drawn
  EXPECT_DOUBLE_EQ(ripple->getClosedTube()->getTime(), 1.0);  // always advanced
  showFrame();  // its first drawing switches it on
  // This frame's step came before the drawing that switched the grid on, so the grid's time is
  // still 0.
  EXPECT_DOUBLE_EQ(ripple->getRippleGrid()->getTime(), 0.0);
  hold({RippleGridScene::kHideGridNote});
  showFrame();  // advanced, then switched off by the hide-grid note
  EXPECT_NEAR(ripple->getRippleGrid()->getTime(), kFrame, 1e-9);
  parent().update(1.0);
  EXPECT_NEAR(ripple->getRippleGrid()->getTime(), kFrame, 1e-9);
  // The closed tube took each step: 1.0, two frames of 1/30 s and another 1.0. The grid took just
  // the one frame between being switched on and being hidden.
  EXPECT_NEAR(ripple->getClosedTube()->getTime(), 2.0 + 2 * kFrame, 1e-9);
}

TEST_F(TubesGridCloudScenesTest, CubeSphereSceneSwitchesThePulseWithItsNoteAtEveryRender) {
  CubeSphereScene* cubes = make<CubeSphereScene>();
  parent().update(0.25);
  EXPECT_DOUBLE_EQ(cubes->getCubeCloud()->getTime(), 0.25);  // animates shown or not
  hold({CubeSphereScene::kPulseNote});
  renderer->beginScene();
  // The pulse is set and cleared in depth passes, so the note is read at each render and not just
  // in passes that draw the cloud. No update runs between the two renders.
  parent().render(nullptr, PassFlag::depth);
  EXPECT_TRUE(cubes->getCubeCloud()->isPulseOn());
  hold({});
  parent().render(nullptr, PassFlag::depth);
  renderer->endScene();
  EXPECT_FALSE(cubes->getCubeCloud()->isPulseOn());
}

}  // namespace
