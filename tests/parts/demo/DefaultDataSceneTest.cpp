// The first group's demo scenes on the default data set, through the
// stand-in demo part: each is created and loaded as the demo part does it
// and, some seconds in, shows its picture.
#include <vector>

#include "SceneDrawers.h"
#include "support/DefaultData.h"


namespace {

class DefaultDataSceneTest : public DrawerFixture {};

template <class S>
RefPtr<DemoScene> created(TestDemoParent& parent) {
  auto* scene = new S(&parent);
  RefPtr<DemoScene> kept(scene);
  parent.setChild(scene);
  scene->create();
  scene->load();
  return kept;
}

struct Row {
  const char* name;
  RefPtr<DemoScene> (*make)(TestDemoParent&);
  double clockTime;
  std::vector<Probe> probes;
  uint32_t clearColour;
};

TEST_F(DefaultDataSceneTest, EachSceneShowsItsPicture) {
  DefaultDataScope data;
  const std::vector<Row> rows = {
      {"logo", created<LogoScene>, 2.0, {{region::centre, Seen::drawn}, {region::topLeft, Seen::drawn}}, 0x000000},
      {"hakenbogen: the object in fog under a fog-coloured sky", created<HakenbogenScene>, 2.0,
       {{region::centre, Seen::drawn}, {region::topLeft, Seen::untouched}}, scenes::kFogColour},
      {"tronic3", created<Tronic3Scene>, 2.0, {{region::topLeft, Seen::drawn}, {region::bottomRight, Seen::drawn}},
       0x000000},
      {"colorama", created<ColoramaScene>, 2.0, {{region::centre, Seen::drawn}, {region::topLeft, Seen::drawn}},
       scenes::kFogColour},
  };
  for (const Row& row : rows) {
    TestDemoParent parent(renderer.get());
    renderer->beginScene();
    RefPtr<DemoScene> scene = row.make(parent);
    renderer->endScene();
    for (double t = 0.0; t < row.clockTime; t += 0.04) parent.update(0.04);
    Frame seen = frame([&] { parent.render(nullptr, 1); }, row.clearColour);
    for (const Probe& probe : row.probes) {
      EXPECT_TRUE(seen.shows(probe)) << row.name << ": " << describe(seen, row.probes.data(), row.probes.size());
    }
  }
}

}  // namespace
