// The effects drawn headless, pixels read back: one table of drawer, clock
// time and pass flags against regions expected drawn or left at the clear
// colour.
#include <functional>
#include <vector>

#include "effects/Effect35.h"
#include "effects/Effect36.h"
#include "support/DrawerFixture.h"

namespace {

// A flat square of 2 x 2 engine units (VRML units are ten times larger),
// facing -z, without a material so that a bound texture shows.
const char* const kSquareObject =
    "DEF square Transform { children [ Shape { geometry IndexedFaceSet { "
    "coord Coordinate { point [ -10 -10 0, 10 -10 0, 10 10 0, -10 10 0 ] } "
    "coordIndex [ 0 1 2 -1, 0 2 3 -1 ] solid FALSE } } ] }\n";

class EffectPixelTest : public DrawerFixture {};

struct Row {
  const char* name;
  std::function<RefPtr<Effect>(EffectPixelTest&)> make;
  double clockTime;
  int passFlags;
  std::vector<Probe> probes;
};

RefPtr<Effect> texturedBoxes(EffectPixelTest& t) {
  t.picture("tronic3", Color(1, 0, 0, 1));
  t.lookAt(Vector(0, 0, -300), Vector(0, 0, 0));
  auto* boxes = new Effect35(t.renderer.get());
  RefPtr<Effect> kept(boxes);
  boxes->init("tronic3");
  boxes->addBox(Vector(0, 0, 0), 50.0f);
  return kept;
}

RefPtr<Effect> trailingStrands(EffectPixelTest& t) {
  t.object("strandObject", kSquareObject);
  t.lookAt(Vector(0, 0, -300), Vector(0, 0, 0));
  auto* strands = new Effect36(t.renderer.get());
  RefPtr<Effect> kept(strands);
  strands->init("strandObject");
  return kept;
}

const Probe kCentreOnly[] = {{region::centre, Seen::drawn}, {region::topLeft, Seen::untouched}};

TEST_F(EffectPixelTest, DrawersShowWhereExpected) {
  const std::vector<Row> rows = {
      {"boxes, main pass", texturedBoxes, 0.0, 1, {kCentreOnly[0], kCentreOnly[1]}},
      {"boxes, glow pass", texturedBoxes, 0.0, 4, {kCentreOnly[0], kCentreOnly[1]}},
      {"boxes, mirrored pass", texturedBoxes, 0.0, 8, {{region::whole, Seen::untouched}}},
      {"strands, main pass", trailingStrands, 0.5, 1, {{region::centre, Seen::drawn}}},
      {"strands, depth pass", trailingStrands, 0.5, 32, {{region::whole, Seen::untouched}}},
  };
  for (const Row& row : rows) {
    RefPtr<Effect> effect = row.make(*this);
    effect->update(row.clockTime);
    Frame seen = frame([&] { effect->render(nullptr, row.passFlags); });
    ASSERT_TRUE(seen.readable());
    for (const Probe& probe : row.probes) {
      EXPECT_TRUE(seen.shows(probe)) << row.name << ": " << describe(seen, row.probes.data(), row.probes.size());
    }
  }
}

}  // namespace
