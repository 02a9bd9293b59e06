// The first group's demo scenes drawn headless through a stand-in demo part,
// pixels read back: one table of scene, clock time, notes held and pass
// flags against regions expected drawn, bright or left at the clear colour.
#include <vector>

#include "SceneDrawers.h"


namespace {

// Draws one frame per table row and checks chosen regions of the pixels read back. The loop makes
// a new scene for each row, holds its notes, runs its clock and then renders the single pass asked
// for, so no scene state passes from row to row. Failures name the row and describe its probes.
class ScenePixelTest : public DrawerFixture {};

// Rows are filled by position, so the field order must match the table. clearColour stands last
// because its default lets rows over black leave it out.
struct Row {
  const char* name;
  scenes::SceneUnderTest (*make)(DrawerFixture&);
  double clockTime;
  std::vector<int> notesHeld;
  int passFlags;
  std::vector<Probe> probes;
  // What the frame holds where nothing is drawn.
  uint32_t clearColour = 0x000000;
};

TEST_F(ScenePixelTest, EachSceneShowsWhereItShould) {
  using namespace scenes;
  // Rows work in pairs: the flash note that brightens the corners in pass 1 must leave pass 4
  // untouched. Hakenbogen has the fog colour in pass 1 but black in pass 4, while colorama keeps
  // the fog colour in both.
  const std::vector<Row> rows = {
      {"logo: the letters ahead", logo, 1.0, {}, 1,
       {{region::centre, Seen::drawn}, {region::topLeft, Seen::untouched}, {region::bottomLeft, Seen::untouched}}},
      {"logo: the flash over everything", logo, 1.0, {LogoScene::kFlashNote}, 1,
       {{region::topLeft, Seen::bright}, {region::bottomLeft, Seen::bright}}},
      {"logo: no letters in the glow pass", logo, 1.0, {}, 4, {{region::whole, Seen::untouched}}},
      {"logo: nor the flash picture", logo, 1.0, {LogoScene::kFlashNote}, 4, {{region::whole, Seen::untouched}}},
      {"tronic3: the tunnel of boxes", tronic3, 0.5, {}, 1,
       {{region::topLeft, Seen::drawn}, {region::bottomRight, Seen::drawn}, {region::middle, Seen::drawn}}},
      {"tronic3: the sphere in the box ahead", tronic3, 0.5, {Tronic3Scene::kSphereBoxNote}, 1,
       {{region::middle, Seen::bright}}},
      {"tronic3: the boxes in the glow pass", tronic3, 0.5, {Tronic3Scene::kSphereBoxNote}, 4,
       {{region::topLeft, Seen::drawn}}},
      {"hakenbogen: the object through its camera, in the fog colour", hakenbogen, 0.5, {}, 1,
       {{region::centre, Seen::drawn}, {region::topLeft, Seen::untouched}, {region::bottomRight, Seen::untouched}},
       kFogColour},
      {"hakenbogen: on black in the glow pass", hakenbogen, 0.5, {}, 4,
       {{region::centre, Seen::drawn}, {region::topLeft, Seen::untouched}}},
      {"colorama: walls all round, the object and strands ahead", colorama, 0.5, {}, 1,
       {{region::centre, Seen::drawn}, {region::topLeft, Seen::drawn}, {region::bottomRight, Seen::drawn}},
       kFogColour},
      {"colorama: the glow pass", colorama, 0.5, {}, 4, {{region::topLeft, Seen::drawn}}, kFogColour},
  };
  for (const Row& row : rows) {
    SceneUnderTest drawn = row.make(*this);
    for (int note : row.notesHeld) drawn.hold(note, true);
    // Notes go down first, so these updates already see them. A time of 0.5 takes twelve steps of
    // 40 ms and one of 20 ms.
    drawn.runFor(row.clockTime);
    Frame seen = frame([&] { drawn.render(row.passFlags); }, row.clearColour);
    // An unreadable frame ends the whole test, since no probe could mean anything on it.
    ASSERT_TRUE(seen.readable());
    for (const Probe& probe : row.probes) {
      EXPECT_TRUE(seen.shows(probe)) << row.name << ": " << describe(seen, row.probes.data(), row.probes.size());
    }
  }
}

}  // namespace
