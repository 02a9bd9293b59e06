// The demo scenes on the default data set, through the stand-in demo part:
// each is created and loaded as the demo part does it (with its glow filter
// where the scene takes one) and, some seconds in, shows its picture, having
// found every picture and object it asked for.
#include <string>
#include <vector>

#include "SceneDrawers.h"
#include "parts/demo/CubeSphereScene.h"
#include "parts/demo/GrowTubeScene.h"
#include "parts/demo/RippleGridScene.h"
#include "parts/demo/WavyTubeScene.h"
#include "support/DefaultData.h"

namespace {

class DefaultDataSceneTest : public DrawerFixture {};

// Made as the demo part makes it, with the demo part's glow filter handed
// over before the load where `withGlow` says so.
template <class S, bool withGlow = false>
RefPtr<DemoScene> created(TestDemoParent& parent) {
  auto* scene = new S(&parent);
  RefPtr<DemoScene> kept(scene);
  parent.setChild(scene);
  scene->create();
  if constexpr (withGlow) {
    RefPtr<GlowFilter> glow(new GlowFilter(parent.getRenderer()));
    glow->init(10, 0.05f);
    scene->setGlow(glow);
  }
  scene->load();
  return kept;
}

struct Row {
  const char* name;
  RefPtr<DemoScene> (*make)(TestDemoParent&);
  double clockTime;
  std::vector<Probe> probes;
  uint32_t clearColour;
  std::vector<int> notesHeld;
};

TEST_F(DefaultDataSceneTest, EachSceneShowsItsPicture) {
  DefaultDataScope defaults;
  const std::vector<Row> rows = {
      {"logo", created<LogoScene>, 2.0, {{region::centre, Seen::drawn}, {region::topLeft, Seen::drawn}}, 0x000000, {}},
      {"hakenbogen: the object in fog under a fog-coloured sky", created<HakenbogenScene>, 2.0,
       {{region::centre, Seen::drawn}, {region::topLeft, Seen::untouched}}, scenes::kFogColour, {}},
      {"tronic3", created<Tronic3Scene>, 2.0, {{region::topLeft, Seen::drawn}, {region::bottomRight, Seen::drawn}},
       0x000000, {}},
      {"colorama", created<ColoramaScene>, 2.0, {{region::centre, Seen::drawn}, {region::topLeft, Seen::drawn}},
       scenes::kFogColour, {}},
      {"grow tube: the flare's haze about the centre", created<GrowTubeScene, true>, 2.0,
       {{region::centre, Seen::drawn}}, 0x000000, {}},
      {"wavy tube: the tubes before the sky", created<WavyTubeScene, true>, 2.0,
       {{region::centre, Seen::drawn}, {region::topLeft, Seen::drawn}, {region::bottomRight, Seen::drawn}}, 0x000000,
       {}},
      {"ripple grid with the closed tube (its tube note)", created<RippleGridScene, true>, 2.0,
       {{region::centre, Seen::drawn}, {region::topLeft, Seen::drawn}}, 0x000000, {RippleGridScene::kTubeNote}},
      {"cube sphere: the cloud of cubes on black", created<CubeSphereScene, true>, 2.0,
       {{region::centre, Seen::drawn}, {region::topLeft, Seen::untouched}}, 0x000000, {}},
  };
  for (const Row& row : rows) {
    TestDemoParent parent(renderer.get());
    for (int note : row.notesHeld) parent.setNote(note, 100);
    renderer->beginScene();
    RefPtr<DemoScene> scene = row.make(parent);
    renderer->endScene();
    for (double t = 0.0; t < row.clockTime; t += 0.04) parent.update(0.04);
    Frame seen = frame([&] { parent.render(nullptr, 1); }, row.clearColour);
    for (const Probe& probe : row.probes) {
      EXPECT_TRUE(seen.shows(probe)) << row.name << ": " << describe(seen, row.probes.data(), row.probes.size());
    }
    // A picture or object the scene asks for and the data lacks is a
    // fatal error: the program is asked to end.
    std::string said;
    for (const std::string& line : debug.lines()) said += line + "\n";
    EXPECT_FALSE(sysTakeQuitRequest()) << row.name << " asked the program to end:\n" << said;
    debug.clear();
    parent.setChild(nullptr);
  }
}

}  // namespace
