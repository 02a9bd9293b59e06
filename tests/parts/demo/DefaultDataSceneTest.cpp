// The demo scenes on the default data set, through the stand-in demo part:
// each scene of the demo part's table is made, created and loaded as the
// demo part does it (with its glow filter where the scene takes one) and,
// some seconds in, shows its picture, having found every picture and object
// it asked for. A scene of the table without a row here fails by its name.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "SceneDrawers.h"
#include "parts/demo/DemoPart.h"
#include "parts/demo/RippleGridScene.h"
#include "support/DefaultData.h"
#include "support/SourceIndex.h"

namespace {

class DefaultDataSceneTest : public DrawerFixture {};

// Scene `index` made, created, given the demo part's glow filter where it
// takes one and loaded inside a frame bracket, as the demo part does it.
RefPtr<DemoScene> created(int index, TestDemoParent& parent, Renderer& renderer) {
  DemoSceneSlot slot = DemoPart::makeScene(index, &parent);
  if (slot.scene.isNull()) return RefPtr<DemoScene>();
  RefPtr<DemoScene> kept(dynamic_cast<DemoScene*>(slot.scene.get()));
  parent.setChild(kept.get());
  slot.create(kept.get());
  if (slot.setGlow != nullptr) {
    RefPtr<GlowFilter> glow(new GlowFilter(parent.getRenderer()));
    glow->init(10, 0.05f);
    slot.setGlow(kept.get(), glow);
  }
  renderer.beginScene();
  slot.load(kept.get());
  renderer.endScene();
  return kept;
}

// A row for each class of the demo part's scene table.
struct Row {
  const char* className;
  const char* what;
  std::vector<Probe> probes;
  uint32_t clearColour;
  std::vector<int> notesHeld;
  int pixelsAwayAtLeast = 0;  // of the background, over the whole frame
};

TEST_F(DefaultDataSceneTest, EachSceneShowsItsPicture) {
  DefaultDataScope defaults;
  constexpr double kSeconds = 2.0;
  const Probe centre{region::centre, Seen::drawn};
  const Probe over{region::whole, Seen::drawn};
  constexpr int kAQuarter = DrawerFixture::kSize * DrawerFixture::kSize / 4;
  const std::vector<Row> rows = {
      {"LogoScene", "the logo", {centre, {region::topLeft, Seen::drawn}}, 0x000000, {}},
      {"HakenbogenScene", "the object in fog under a fog-coloured sky", {centre, {region::topLeft, Seen::untouched}},
       scenes::kFogColour, {}},
      {"Tronic3Scene", "the tunnel of boxes", {{region::topLeft, Seen::drawn}, {region::bottomRight, Seen::drawn}},
       0x000000, {}},
      {"ColoramaScene", "the mirrored object in its room", {centre, {region::topLeft, Seen::drawn}},
       scenes::kFogColour, {}},
      {"GrowTubeScene", "the flare's haze about the centre", {centre}, 0x000000, {}},
      {"WavyTubeScene", "the tubes before the sky",
       {centre, {region::topLeft, Seen::drawn}, {region::bottomRight, Seen::drawn}}, 0x000000, {}},
      {"RippleGridScene", "the grid with the closed tube (its tube note)", {centre, {region::topLeft, Seen::drawn}},
       0x000000, {RippleGridScene::kTubeNote}},
      {"CubeSphereScene", "the cloud of cubes on black", {centre, {region::topLeft, Seen::untouched}}, 0x000000, {}},
      {"MetaballScene", "the balls in fog", {centre, over}, scenes::kFogColour, {}, kAQuarter},
      {"BubbleScene", "the bubble boxes over dark blue", {centre, over}, 0x0A1433, {}, kAQuarter},
      {"UfoScene", "the object in its sphere of boxes over grey", {centre, over}, 0x26292B, {}, kAQuarter},
      {"Tunnel2Scene", "the water room round the strands", {centre, over}, 0x26292B, {}, kAQuarter},
  };
  std::set<std::string> made;
  for (int index = 0; index < DemoPart::kSceneCount; ++index) {
    TestDemoParent parent(renderer.get());
    RefPtr<DemoScene> scene = created(index, parent, *renderer);
    if (scene.isNull()) continue;
    const std::string name = className(*scene);
    made.insert(name);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return name == r.className; });
    if (row == rows.end()) {
      ADD_FAILURE() << "scene " << index << ", " << name << ", has no row here";
      parent.setChild(nullptr);
      continue;
    }
    for (int note : row->notesHeld) parent.setNote(note, 100);
    for (double t = 0.0; t < kSeconds; t += 0.04) parent.update(0.04);
    Frame seen = frame([&] { parent.render(nullptr, 1); }, row->clearColour);
    for (const Probe& probe : row->probes) {
      EXPECT_TRUE(seen.shows(probe)) << name << ", " << row->what << ": "
                                     << describe(seen, row->probes.data(), row->probes.size());
    }
    EXPECT_GT(seen.pixelsAway(region::whole), row->pixelsAwayAtLeast) << name << ": a picture over the background";
    // A picture or object the scene asks for and the data lacks is a
    // fatal error: the program is asked to end.
    std::string said;
    for (const std::string& line : debug.lines()) said += line + "\n";
    EXPECT_FALSE(sysTakeQuitRequest()) << name << " asked the program to end:\n" << said;
    debug.clear();
    parent.setChild(nullptr);
  }
  for (const Row& row : rows) EXPECT_EQ(made.count(row.className), 1u) << row.className << ": no scene of the demo";
}

}  // namespace
