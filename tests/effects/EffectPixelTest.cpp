// The effects of the demo scenes drawn headless, pixels read back: one table
// of drawer, clock time and pass flags against regions expected drawn or
// left at the clear colour.
#include <vector>

#include "EffectDrawers.h"


namespace {

// Renders each demo effect once at a fixed clock time and in a chosen pass, then checks which
// regions of the frame changed. A row's maker prepares the fixture and returns the effect, update
// sets its time, render draws it inside a frame, and the row's probes are held against the pixels
// read back. A separate test measures how strongly the tunnel is added to a grey background.
class EffectPixelTest : public DrawerFixture {};

RefPtr<Effect> darkWobblingPicture(DrawerFixture& t) {
  RefPtr<Effect> made = drawers::wobblingPicture(t);
  // The cast holds because this maker builds an Effect2. A tint of 0.01 is under 3 of 255 levels,
  // which the table expects to count as untouched.
  static_cast<Effect2*>(made.get())->setColor(Color(0.01f, 0.01f, 0.01f, 1));
  return made;
}

RefPtr<Effect> faintRedWobblingPicture(DrawerFixture& t) {
  RefPtr<Effect> made = drawers::wobblingPicture(t);
  // Red alone at 0.2, about 51 of 255, has to be enough to count as drawn.
  static_cast<Effect2*>(made.get())->setColor(Color(0.2f, 0, 0, 1));
  return made;
}

struct Row {
  const char* name;
  RefPtr<Effect> (*make)(DrawerFixture&);
  double clockTime;
  int passFlags;
  std::vector<Probe> probes;
};

const Probe kCentreDrawn{region::centre, Seen::drawn};
// Rows pick corners by index, 0 for top left and 3 for bottom right, so the order matters.
const Probe kCornersUntouched[] = {{region::topLeft, Seen::untouched},
                                   {region::topRight, Seen::untouched},
                                   {region::bottomLeft, Seen::untouched},
                                   {region::bottomRight, Seen::untouched}};

std::vector<Probe> centreOnly() {
  return {kCentreDrawn, kCornersUntouched[0], kCornersUntouched[1], kCornersUntouched[2], kCornersUntouched[3]};
}

TEST_F(EffectPixelTest, EachEffectShowsWhereItShould) {
  using namespace drawers;
  const std::vector<Row> rows = {
      {"tunnel: walls all round, the far end open", tunnel, 0.5, 1,
       {{region::topLeft, Seen::drawn}, {region::bottomRight, Seen::drawn}, {region::middle, Seen::untouched}}},
      {"tunnel in the reflection pass", tunnel, 0.5, 2, {{region::topLeft, Seen::drawn}}},
      {"box picture", boxPicture, 0.5, 1, centreOnly()},
      {"box picture in the mirrored pass", boxPicture, 0.5, 8, centreOnly()},
      {"wobbling picture over the whole screen", wobblingPicture, 0.5, 1,
       {kCentreDrawn, {region::topLeft, Seen::drawn}, {region::bottomRight, Seen::drawn}}},
      {"wobbling picture with a dark tint", darkWobblingPicture, 0.5, 1, {{region::whole, Seen::untouched}}},
      {"wobbling picture with a faint red tint", faintRedWobblingPicture, 0.5, 1, {kCentreDrawn}},
      {"textured boxes", texturedBoxes, 0.5, 1, centreOnly()},
      {"textured boxes in the glow pass", texturedBoxes, 0.5, 4, centreOnly()},
      {"lightning from the centre", lightning, 0.5, 1, {kCentreDrawn, {region::bottomLeft, Seen::untouched}}},
      {"sphere in a box", sphereInBox, 0.5, 1, centreOnly()},
      {"sphere in a box before the sphere moves", sphereInBox, 0.0, 1, centreOnly()},
      {"trailing strands", trailingStrands, 0.5, 1, centreOnly()},
      {"sphere strands", sphereStrands, 0.5, 1, centreOnly()},
      {"sphere strands in the second main pass with the glow bit", sphereStrands, 0.5, 20, centreOnly()},
      {"mirrored object: eight copies around the centre", mirroredObject, 0.5, 1,
       {{region::whole, Seen::drawn}, kCornersUntouched[0], kCornersUntouched[3]}},
  };
  for (const Row& row : rows) {
    // Made anew for each row and released at the end of it, so no effect carries its time or state
    // into the next.
    RefPtr<Effect> effect = row.make(*this);
    effect->update(row.clockTime);
    Frame seen = frame([&] { effect->render(nullptr, row.passFlags); });
    // Stops the whole test, since probes of a frame that could not be read would mean nothing.
    ASSERT_TRUE(seen.readable());
    for (const Probe& probe : row.probes) {
      EXPECT_TRUE(seen.shows(probe)) << row.name << ": " << describe(seen, row.probes.data(), row.probes.size());
    }
  }
}

// The tunnel adds 30 % of its picture onto what the frame holds.
TEST_F(EffectPixelTest, TheTunnelAddsAThirdOfItsPicture) {
  RefPtr<Effect> tunnel = drawers::tunnel(*this);
  tunnel->update(0.5);
  // The background is grey because black could not tell adding from replacing: adding gives 32 +
  // 76.5 = 108.5, while the picture's share alone would be 76.5, well outside the margin of 12.
  Frame seen = frame([&] { tunnel->render(nullptr, 1); }, 0x202020);
  EXPECT_NEAR(seen.mean(region::topLeft, 8), 0x20 + 0.3 * 255, 12);
}

}  // namespace
