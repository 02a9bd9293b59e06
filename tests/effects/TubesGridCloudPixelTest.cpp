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
#include "rendering/Light.h"
#include "support/DrawerFixture.h"
#include "support/FrameColours.h"

namespace {

// Builds each drawer alone, steps its clock, draws a frame and reads the picture back. In the
// first test a table row passes through make, which creates and initialises the drawer, then the
// updates, then look, which places the camera; look comes last because two of its views aim at
// points taken from the drawer's own geometry. The frame is then held against the row's probes for
// coverage and colour. The second test reads no pixels: it counts draw calls pass by pass to find
// where a drawer takes part.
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

// A zero direction stands for "no lamp": the test creates a light only when the squared length is
// above zero.
const Vector kNoLight(0, 0, 0);
const Vector kShiningDown(0, -1, 0);
const Vector kShiningUp(0, 1, 0);

// On the closed tube's loop seen from above, and inside it.
constexpr Region kLoopSide{0.58f, 0.45f, 0.67f, 0.55f, "the loop's right side"};
// From 600 units up, a view 90 degrees wide spans 1200 units at height zero, so this region is a
// square of about 72 units around the origin.
constexpr Region kLoopMiddle{0.47f, 0.47f, 0.53f, 0.53f, "inside the loop"};

// The pictures in colours that tell them apart, and a view 90 degrees wide.
class TubesGridCloudPixelTest : public DrawerFixture {
 protected:
  // The base class goes first because the pictures and the frustum need its renderer. TRONIC is
  // red and TUNNEL green, spheres blue and sv1_spheres red, so the colour found in a frame tells
  // which picture the drawer used.
  void SetUp() override {
    DrawerFixture::SetUp();
    picture("Flare", Color(1, 1, 1, 1));
    picture("TRONIC", Color(1, 0, 0, 1));
    picture("TUNNEL", Color(0, 1, 0, 1));
    picture("kreis", Color(1, 1, 1, 1));
    picture("tronic2", Color(1, 1, 0, 1));
    cubePictures("spheres", Color(0, 0, 1, 1));
    cubePictures("sv1_spheres", Color(1, 0, 0, 1));
    // The near plane lies at distance 1 and reaches 1 to each side, which is 45 degrees either
    // way.
    renderer->setFrustum(Frustum(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 10000.0f, false));
  }

  // Each case keeps a typed pointer because the init signatures differ, and hands the object to a
  // RefPtr before calling init, so that a reference taken and dropped inside init cannot bring the
  // count to zero and delete the object.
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
        // Both clouds are the same class; this switch is the one difference between them.
        e->setGlowPass(drawer == Drawer::pulsingCubeCloud);
        return held;
      }
    }
    return RefPtr<Effect>();
  }

  // The effect must match the view: aboveFlatTube casts to Effect40 and besideWavyTube to Effect34
  // without a check. The other views ignore it and work with any drawer.
  void look(View view, Effect* effect) {
    // The grid, loop and cloud views never set the target, so they look at the default-constructed
    // vector.
    Vector eye, at;
    Vector up(0, 1, 0);
    switch (view) {
      case View::insideFlare: eye.set(0, 0, -300); at.set(0, 0, 0); break;
      case View::aboveFlatTube:
        at = static_cast<Effect40*>(effect)->pathPoint(1.5f);
        eye = at + Vector(0, 120, 0);
        // The eye is straight above the target, so the usual up vector would be parallel to the
        // line of sight and give the camera no sideways axis; Z takes its place.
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
      // Three different offsets keep the eye off the axes, about 707 units from the origin (the
      // root of 160000 + 90000 + 250000).
      case View::atCloud: eye.set(400, 300, -500); break;
    }
    Matrix camera;
    camera.setLookAt(eye, at, up);
    renderer->setCameraMatrix(camera);
  }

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
    // Probes ask whether a region was drawn at all, colours ask which primary it shows; a row may
    // use either or both.
    std::vector<Probe> probes;
    std::vector<ColourProbe> colours;
  };
  const Probe drawnAll{region::whole, Seen::drawn};
  const Probe drawnCentre{region::centre, Seen::drawn};
  const Probe nothing{region::whole, Seen::untouched};
  const Probe untouchedCentre{region::centre, Seen::untouched};
  const Probe drawnCorners[] = {{region::topLeft, Seen::drawn}, {region::bottomRight, Seen::drawn}};
  // The last member is the expected answer: true wants the colour present, false wants it absent,
  // as the plain cloud's row does for blue over the whole view.
  const ColourProbe redCentre{region::centre, Primary::red, true};
  const ColourProbe blueCentre{region::centre, Primary::blue, true};
  // Many rows differ from a neighbour in a single field, so a failure points at its cause. The
  // growing tube at 1.0 second is red under a lamp, dark without one, and red again without a lamp
  // once the pass is glow. The closed tube keeps its light and view while the pass alone turns it
  // from red to green.
  const Row rows[] = {
      {"the haze fills the view", Drawer::flare, 0.5, PassFlag::normal, true, kNoLight, View::insideFlare,
       {drawnAll, drawnCentre}, {}},
      {"haze in the second main pass", Drawer::flare, 2.0, PassFlag::secondMain, true, kNoLight, View::insideFlare,
       {drawnCentre}, {}},
      {"an inactive flare draws nothing", Drawer::flare, 0.5, PassFlag::normal, false, kNoLight, View::insideFlare,
       {nothing}, {}},
      {"lit from above, the tube shows TRONIC", Drawer::growingTube, 1.0, PassFlag::normal, true, kShiningDown,
       View::aboveFlatTube, {}, {redCentre}},
      {"without light the lit tube stays dark", Drawer::growingTube, 1.0, PassFlag::normal, true, kNoLight,
       View::aboveFlatTube, {untouchedCentre}, {}},
      {"the glow pass shows the tube unlit", Drawer::growingTube, 1.0, PassFlag::glow, true, kNoLight,
       View::aboveFlatTube, {}, {redCentre}},
      {"a tube mirrors the blue cube texture", Drawer::wavyTubes, 0.0, PassFlag::normal, true, kNoLight,
       View::besideWavyTube, {}, {blueCentre}},
      {"the tubes draw in a glow pass with other bits", Drawer::wavyTubes, 0.0, PassFlag::glow | PassFlag::normal,
       true, kNoLight, View::besideWavyTube, {}, {blueCentre}},
      {"the grid glows away from the sources", Drawer::rippleGrid, 0.0, PassFlag::normal, true, kNoLight,
       View::aboveGrid, {drawnCorners[0], drawnCorners[1]}, {}},
      {"the grid scrolled on still covers the view", Drawer::rippleGrid, 0.7, PassFlag::secondMain, true, kNoLight,
       View::aboveGrid, {drawnCorners[0], drawnCorners[1]}, {}},
      {"an inactive grid draws nothing", Drawer::rippleGrid, 0.7, PassFlag::normal, false, kNoLight, View::aboveGrid,
       {nothing}, {}},
      {"lit from below, the loop mirrors TRONIC around an empty middle", Drawer::closedTube, 0.0, PassFlag::normal,
       true, kShiningUp, View::aboveLoop, {{kLoopMiddle, Seen::untouched}}, {{kLoopSide, Primary::red, true}}},
      {"the glow pass shows TUNNEL", Drawer::closedTube, 0.0, PassFlag::glow, true, kShiningUp, View::aboveLoop,
       {}, {{kLoopSide, Primary::green, true}}},
      {"the second main pass shows TUNNEL", Drawer::closedTube, 0.0, PassFlag::secondMain, true, kShiningUp,
       View::aboveLoop, {}, {{kLoopSide, Primary::green, true}}},
      {"the cloud mirrors sv1_spheres", Drawer::cubeCloud, 0.0, PassFlag::normal, true, kNoLight, View::atCloud,
       {}, {redCentre, {region::whole, Primary::blue, false}}},
      {"the pulse adds the blue copy grown", Drawer::pulsingCubeCloud, 0.5, PassFlag::normal, true, kNoLight,
       View::atCloud, {drawnCentre}, {{region::whole, Primary::blue, true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(drawerName(row.drawer)) + ": " + row.what);
    RefPtr<Effect> effect = make(row.drawer);
    effect->setActive(row.active);
    // One update of zero length comes first, so a row at 0.0 seconds is also updated before it is
    // drawn.
    effect->update(0.0);
    // Adding 1/30 repeatedly can end a hair below the goal; the 1e-9 stops that from causing one
    // step too many. A row at 0.5 seconds takes 15 steps, one at 0.7 takes 21.
    for (double t = 0.0; t + 1e-9 < row.seconds; t += kFrame) effect->update(kFrame);
    // Declared outside the if so that the lamp is held until the frame is drawn, and let go at the
    // end of the row: the unlit tube's row comes right after the lit one and expects darkness.
    RefPtr<DirectionalLight> lamp;
    if (row.light.lengthSquared() > 0.0f) {
      lamp = new DirectionalLight(renderer.get());
      lamp->setColor(Color(1, 1, 1, 1));
      lamp->setIntensity(4.0f);
      lamp->setDirection(row.light);
      lamp->setEnabled(true);
    }
    look(row.view, effect.get());
    Frame seen = frame([&] { effect->render(nullptr, row.passFlags); });
    // An unreadable frame ends the whole test here, while a failed probe below is only recorded
    // and the remaining rows still run.
    ASSERT_TRUE(seen.readable());
    for (const Probe& probe : row.probes) {
      EXPECT_TRUE(seen.shows(probe)) << describe(seen, &probe, 1);
    }
    for (const ColourProbe& probe : row.colours) EXPECT_TRUE(holds(seen, probe)) << describe(probe);
  }
}

// What reaches the device in each pass: a drawer takes part in a pass when
// it draws anything in it.
TEST_F(TubesGridCloudPixelTest, EachDrawerTakesPartInItsPassesOnly) {
  // The order sets the columns of the table below. The last three are combinations: 1 | 64 = 65, 4
  // | 1 = 5 and 4 | 16 = 20. They tell a drawer that wants an exact pass from one that tests a
  // bit: the flare draws in 1, yet neither in 65 nor in 5.
  const int passes[] = {PassFlag::normal, PassFlag::reflection, PassFlag::glow, PassFlag::mirrored,
                        PassFlag::secondMain, PassFlag::depth, PassFlag::normal | PassFlag::cubeFace(0),
                        PassFlag::glow | PassFlag::normal, PassFlag::glow | PassFlag::secondMain};
  struct Row {
    Drawer drawer;
    // Indexed by the position in passes, so both must keep the same length; a tenth pass without a
    // tenth column would read past the end.
    bool draws[9];
  };
  // The wavy tubes alone accept glow together with other bits; the growing and the closed tube
  // draw in 4 but in neither 5 nor 20.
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
    // One view serves all drawers, since submitted draw calls count here and not what lands on the
    // picture.
    look(View::insideFlare, effect.get());
    for (size_t p = 0; p < sizeof passes / sizeof passes[0]; ++p) {
      renderer->beginScene();
      // Without a reset for each pass, the calls of an earlier pass would make a later, empty one
      // look drawn.
      d3d8ResetStatistics();
      effect->render(nullptr, passes[p]);
      renderer->endScene();
      EXPECT_EQ(d3d8GetStatistics().drawCalls > 0, row.draws[p])
          << drawerName(row.drawer) << " in pass " << passes[p];
    }
  }
}

}  // namespace
