// The flare, the growing tube, the wavy tubes, the ripple grid, the closed
// tube and the cube cloud drawn headless, pixels read back: one table of
// (drawer, clock time, pass, view) against regions expected lit, in a
// texture's colour, or left at the clear colour; and the table of the
// passes each drawer takes part in.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effects/Effect1.h"
#include "effects/Effect21.h"
#include "effects/Effect24.h"
#include "effects/Effect30.h"
#include "effects/Effect34.h"
#include "effects/Effect40.h"
#include "foundation/MathFunctions.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/sys/Quit.h"
#include "rendering/Light.h"
#include "scene/RM_Texture.h"
#include "support/DevicePixels.h"
#include "support/HeadlessRenderer.h"
#include "support/OneColourPictures.h"
#include "support/PixelProbes.h"

namespace {

constexpr int kSize = 64;
constexpr double kFrame = 1.0 / 30.0;

enum class Drawer { flare, growingTube, wavyTubes, rippleGrid, closedTube, cubeCloud, pulsingCubeCloud };

const char* drawerName(Drawer drawer) {
  switch (drawer) {
    case Drawer::flare: return "flare";
    case Drawer::growingTube: return "growing tube";
    case Drawer::wavyTubes: return "wavy tubes";
    case Drawer::rippleGrid: return "ripple grid";
    case Drawer::closedTube: return "closed tube";
    case Drawer::cubeCloud: return "cube cloud";
    case Drawer::pulsingCubeCloud: return "pulsing cube cloud";
  }
  return "?";
}

// Where the camera looks from: into the middle of the flare's haze, down
// onto the growing tube's second section, beside the first wavy tube, down
// onto the grid or the tube's loop, or at the cloud from off its axes.
enum class View { insideFlare, aboveFlatTube, besideWavyTube, aboveGrid, aboveLoop, atCloud };

const Vector kNoLight(0, 0, 0);
const Vector kShiningDown(0, -1, 0);
const Vector kShiningUp(0, 1, 0);

Probe whole(Shows shows) { return Probe{0.0f, 0.0f, 1.0f, 1.0f, shows}; }
Probe centre(Shows shows) { return Probe{0.375f, 0.375f, 0.625f, 0.625f, shows}; }
Probe corners(Shows shows) { return Probe{0.0f, 0.0f, 0.1f, 0.1f, shows}; }

class TubesGridCloudPixelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initMath();
    seedRandom(28);
    pictures.add("Flare", Color(1, 1, 1, 1));
    pictures.add("TRONIC", Color(1, 0, 0, 1));
    pictures.add("TUNNEL", Color(0, 1, 0, 1));
    pictures.add("kreis", Color(1, 1, 1, 1));
    pictures.add("tronic2", Color(1, 1, 0, 1));
    pictures.addCube("spheres", Color(0, 0, 1, 1));
    pictures.addCube("sv1_spheres", Color(1, 0, 0, 1));
    renderer = startHeadlessRenderer(kSize, thirtyTwoBitFormat());
    if (renderer == nullptr || renderer->getDevice() == nullptr) GTEST_SKIP() << "no device";
    rmTexture.setRenderer(renderer.get());
    renderer->setFrustum(Frustum(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 10000.0f, false));
  }
  void TearDown() override {
    rmTexture.setRenderer(nullptr);
    renderer.reset();
    d3d8ClearTestSeam();
    sysTakeQuitRequest();
  }

  RefPtr<Effect> make(Drawer drawer) {
    Renderer* r = renderer.get();
    switch (drawer) {
      case Drawer::flare: {
        auto* e = new Effect1(r);
        RefPtr<Effect> held(e);
        e->init();
        return held;
      }
      case Drawer::growingTube: {
        auto* e = new Effect40(r);
        RefPtr<Effect> held(e);
        e->init(0.0f);
        return held;
      }
      case Drawer::wavyTubes: {
        auto* e = new Effect34(r);
        RefPtr<Effect> held(e);
        e->init();
        return held;
      }
      case Drawer::rippleGrid: {
        auto* e = new Effect21(r);
        RefPtr<Effect> held(e);
        e->init();
        return held;
      }
      case Drawer::closedTube: {
        auto* e = new Effect30(r);
        RefPtr<Effect> held(e);
        e->init();
        return held;
      }
      case Drawer::cubeCloud:
      case Drawer::pulsingCubeCloud: {
        auto* e = new Effect24(r);
        RefPtr<Effect> held(e);
        e->init();
        e->setGlowPass(drawer == Drawer::pulsingCubeCloud);
        return held;
      }
    }
    return RefPtr<Effect>();
  }

  void look(View view, Effect* effect) {
    Vector eye, at;
    Vector up(0, 1, 0);
    switch (view) {
      case View::insideFlare: eye.set(0, 0, -300); at.set(0, 0, 0); break;
      case View::aboveFlatTube:
        at = static_cast<Effect40*>(effect)->pathPoint(1.5f);
        eye = at + Vector(0, 120, 0);
        up.set(0, 0, 1);
        break;
      case View::besideWavyTube:
        at = static_cast<Effect34*>(effect)->getTube(0)->pointAt(20.0f / 201.0f);  // on ring 20
        eye = at + Vector(0, 0, -250);
        break;
      case View::aboveGrid:
      case View::aboveLoop:
        eye.set(0, 600, 0);
        up.set(0, 0, 1);
        break;
      case View::atCloud: eye.set(400, 300, -500); break;
    }
    Matrix camera;
    camera.setLookAt(eye, at, up);
    renderer->setCameraMatrix(camera);
  }

  // One frame of `effect` alone in the pass, on the clear colour.
  TargetPixels draw(Effect* effect, int passFlags) {
    renderer->beginScene();
    renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    effect->render(nullptr, passFlags);
    renderer->endScene();
    return readTargetPixels(renderer->getDevice());
  }

  OneColourPictures pictures;
  std::unique_ptr<Renderer> renderer;
};

TEST_F(TubesGridCloudPixelTest, EachDrawerShowsWhatItsPassAndTimeCallFor) {
  struct Row {
    const char* what;
    Drawer drawer;
    double seconds;
    int passFlags;
    bool active;
    Vector light;  // the direction of a white light; none when zero
    View view;
    std::vector<Probe> probes;
  };
  const Row rows[] = {
      {"the haze fills the view", Drawer::flare, 0.5, PassFlag::normal, true, kNoLight, View::insideFlare,
       {whole(Shows::lit), centre(Shows::lit)}},
      {"haze in the second main pass", Drawer::flare, 2.0, PassFlag::secondMain, true, kNoLight, View::insideFlare,
       {centre(Shows::lit)}},
      {"an inactive flare draws nothing", Drawer::flare, 0.5, PassFlag::normal, false, kNoLight, View::insideFlare,
       {whole(Shows::clear)}},
      {"lit from above, the tube shows TRONIC", Drawer::growingTube, 1.0, PassFlag::normal, true, kShiningDown,
       View::aboveFlatTube, {centre(Shows::red)}},
      {"without light the lit tube stays dark", Drawer::growingTube, 1.0, PassFlag::normal, true, kNoLight,
       View::aboveFlatTube, {centre(Shows::clear)}},
      {"the glow pass shows the tube unlit", Drawer::growingTube, 1.0, PassFlag::glow, true, kNoLight,
       View::aboveFlatTube, {centre(Shows::red)}},
      {"a tube mirrors the blue cube texture", Drawer::wavyTubes, 0.0, PassFlag::normal, true, kNoLight,
       View::besideWavyTube, {centre(Shows::blue)}},
      {"the tubes draw in a glow pass with other bits", Drawer::wavyTubes, 0.0, PassFlag::glow | PassFlag::normal,
       true, kNoLight, View::besideWavyTube, {centre(Shows::blue)}},
      {"the grid glows away from the sources", Drawer::rippleGrid, 0.0, PassFlag::normal, true, kNoLight,
       View::aboveGrid, {corners(Shows::lit), Probe{0.9f, 0.9f, 1.0f, 1.0f, Shows::lit}}},
      {"the grid scrolled on still covers the view", Drawer::rippleGrid, 0.7, PassFlag::secondMain, true, kNoLight,
       View::aboveGrid, {corners(Shows::lit), Probe{0.9f, 0.9f, 1.0f, 1.0f, Shows::lit}}},
      {"an inactive grid draws nothing", Drawer::rippleGrid, 0.7, PassFlag::normal, false, kNoLight, View::aboveGrid,
       {whole(Shows::clear)}},
      {"lit from below, the loop mirrors TRONIC around an empty middle", Drawer::closedTube, 0.0, PassFlag::normal, true, kShiningUp,
       View::aboveLoop, {Probe{0.58f, 0.45f, 0.67f, 0.55f, Shows::red}, Probe{0.47f, 0.47f, 0.53f, 0.53f, Shows::clear}}},
      {"the glow pass shows TUNNEL", Drawer::closedTube, 0.0, PassFlag::glow, true, kShiningUp, View::aboveLoop,
       {Probe{0.58f, 0.45f, 0.67f, 0.55f, Shows::green}}},
      {"the second main pass shows TUNNEL", Drawer::closedTube, 0.0, PassFlag::secondMain, true, kShiningUp,
       View::aboveLoop, {Probe{0.58f, 0.45f, 0.67f, 0.55f, Shows::green}}},
      {"the cloud mirrors sv1_spheres", Drawer::cubeCloud, 0.0, PassFlag::normal, true, kNoLight, View::atCloud,
       {centre(Shows::red), whole(Shows::noBlue)}},
      {"the pulse adds the blue copy grown", Drawer::pulsingCubeCloud, 0.5, PassFlag::normal, true, kNoLight,
       View::atCloud, {centre(Shows::lit), whole(Shows::blue)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(drawerName(row.drawer)) + ": " + row.what);
    RefPtr<Effect> effect = make(row.drawer);
    effect->setActive(row.active);
    effect->update(0.0);
    for (double t = 0.0; t + 1e-9 < row.seconds; t += kFrame) effect->update(kFrame);
    std::unique_ptr<DirectionalLight> light;
    if (row.light.lengthSquared() > 0.0f) {
      light = std::make_unique<DirectionalLight>(renderer.get());
      light->setColor(Color(1, 1, 1, 1));
      light->setIntensity(4.0f);
      light->setDirection(row.light);
      light->setEnabled(true);
    }
    look(row.view, effect.get());
    TargetPixels pixels = draw(effect.get(), row.passFlags);
    for (const Probe& probe : row.probes) EXPECT_EQ(checkProbe(pixels, probe, 0x000000u), "");
  }
}

// What reaches the device in each pass: a drawer takes part in a pass when
// it draws anything in it.
TEST_F(TubesGridCloudPixelTest, EachDrawerTakesPartInItsPassesOnly) {
  const int passes[] = {PassFlag::normal, PassFlag::reflection, PassFlag::glow, PassFlag::mirrored,
                        PassFlag::secondMain, PassFlag::depth, PassFlag::normal | PassFlag::cubeFace(0),
                        PassFlag::glow | PassFlag::normal, PassFlag::glow | PassFlag::secondMain};
  struct Row {
    Drawer drawer;
    bool draws[9];
  };
  const Row rows[] = {
      //                         1      2      4      8      16     32     65     5      20
      {Drawer::flare, {true, false, false, false, true, false, false, false, false}},
      {Drawer::growingTube, {true, false, true, true, true, false, false, false, false}},
      {Drawer::wavyTubes, {true, false, true, false, true, false, false, true, true}},
      {Drawer::rippleGrid, {true, false, false, false, true, false, false, false, false}},
      {Drawer::closedTube, {true, false, true, true, true, false, false, false, false}},
      {Drawer::pulsingCubeCloud, {true, false, false, false, true, false, false, false, false}},
  };
  for (const Row& row : rows) {
    RefPtr<Effect> effect = make(row.drawer);
    effect->update(kFrame);
    look(View::insideFlare, effect.get());
    for (size_t p = 0; p < sizeof passes / sizeof passes[0]; ++p) {
      renderer->beginScene();
      d3d8ResetStatistics();
      effect->render(nullptr, passes[p]);
      renderer->endScene();
      EXPECT_EQ(d3d8GetStatistics().drawCalls > 0, row.draws[p])
          << drawerName(row.drawer) << " in pass " << passes[p];
    }
  }
}

}  // namespace
