// The effect test part (mode 5) on the default data, run in-process by the
// application on its own settings file, frames read back at fixed clock
// times: every key's effect shows from the start view while held and is
// switched off when released, Shift selects the second bank, 'V' hides the
// statistics, 'Z' the sky box.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "parts/EffectTestPart.h"
#include "platform/sys/Quit.h"
#include "rendering/Renderer.h"
#include "support/DrawerFixture.h"
#include "support/ModeApplication.h"
#include "support/SourceIndex.h"

namespace {

constexpr int32_t kShift = EffectTestPart::kShiftKey;
// A pixel whose channels differ by more than this between two frames shows
// an effect.
constexpr int kChanged = 24;

// A key the effects' index gives in mode 5: a letter, with Shift (the
// second bank) or Ctrl held; letter 0 where an item of the cell is no key.
struct IndexKey {
  int32_t letter = 0;
  bool shift = false;
  bool ctrl = false;
  std::string text;
  bool operator<(const IndexKey& other) const {
    return std::tie(letter, shift, ctrl) < std::tie(other.letter, other.shift, other.ctrl);
  }
};

// One item of a "Key in mode 5" cell: "[Shift ][Ctrl ]<letter>", maybe
// followed by "(what it does)".
IndexKey parseKey(const std::string& item) {
  IndexKey key;
  key.text = trimmed(item.substr(0, item.find('(')));
  std::string rest = key.text;
  const auto held = [&rest](const std::string& modifier) {
    if (rest.rfind(modifier + " ", 0) != 0) return false;
    rest = rest.substr(modifier.size() + 1);
    return true;
  };
  key.shift = held("Shift");
  key.ctrl = held("Ctrl");
  if (rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z') key.letter = rest[0];
  return key;
}

// The "Key in mode 5" column (the fourth) of the index, by class: the keys
// each row lists, none for an empty cell.
std::map<std::string, std::vector<IndexKey>> keyColumn() {
  std::map<std::string, std::vector<IndexKey>> keys;
  for (const std::vector<std::string>& row : indexRows(sourceText("src/effects/README.md"), "Every class")) {
    std::vector<IndexKey>& listed = keys[row[0]];
    for (const std::string& item : cellItems(row.size() > 3 ? row[3] : "")) listed.push_back(parseKey(item));
  }
  return keys;
}

std::string keyName(int32_t key, bool shift) { return std::string(shift ? "Shift " : "") + static_cast<char>(key); }

class EffectTestPartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ModeApplication::videoReady()) << SDL_GetError();
    mode = std::make_unique<ModeApplication>(5, 160, 120);
    part = dynamic_cast<EffectTestPart*>(application->getPart());
    ASSERT_NE(part, nullptr);
  }
  void TearDown() override {
    mode.reset();
    EXPECT_FALSE(sysTakeQuitRequest()) << "the mode ended itself";
  }
  Frame frameAfter(double seconds) {
    mode->frame(seconds);
    return Frame(readTargetPixels(application->getRenderer()->getDevice()), 0x000000u);
  }
  // The pixels of the frame drawn once the clock has run on by `seconds`.
  TargetPixels pixelsAfter(double seconds) {
    mode->frame(seconds);
    return readTargetPixels(application->getRenderer()->getDevice());
  }
  // The share of pixels that differ between two frames by more than
  // kChanged in some channel.
  static double changedShare(const TargetPixels& a, const TargetPixels& b) {
    size_t changed = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
      for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a.pixels[i] >> shift) & 255) - static_cast<int>((b.pixels[i] >> shift) & 255);
        if (d > kChanged || d < -kChanged) {
          ++changed;
          break;
        }
      }
    }
    return a.pixels.empty() ? 0.0 : static_cast<double>(changed) / static_cast<double>(a.pixels.size());
  }
  // Every mesh of the test scene drawn or not.
  void showObject(bool shown) {
    MeshContainer& scene = *part->getScene();
    for (int i = 0; i < scene.getOneMeshCount(); ++i) scene.setMeshEnabled(scene.getOneMesh(i)->getName(), shown);
  }
  void press(int32_t key, bool shift, bool ctrl = false) {
    if (shift) part->key(kShift, false);
    if (ctrl) part->key(EffectTestPart::kCtrlKey, false);
    part->key(key, false);
  }
  void release(int32_t key, bool shift, bool ctrl = false) {
    part->key(key, true);
    if (ctrl) part->key(EffectTestPart::kCtrlKey, true);
    if (shift) part->key(kShift, true);
  }
  // The effects of the part's table that are on, and its font while it is
  // off (the one effect a key switches off).
  std::vector<const Effect*> switchedOn() const {
    std::vector<const Effect*> on;
    for (int i = 0; i < part->getEffectCount(); ++i) {
      if (part->getEffect(i)->isActive()) on.push_back(part->getEffect(i));
    }
    if (!part->getFont()->isActive()) on.push_back(part->getFont());
    return on;
  }

  std::unique_ptr<ModeApplication> mode;
  EffectTestPart* part = nullptr;
};

// From the start view, as a user first sees the mode: every key's effect,
// held for a second, changes at least 1 % of the frame (against the frame
// of the same clock time with the key released), and releasing the key
// switches it off again. The statistics are hidden meanwhile ('V', its own
// row first); the mask fade-in follows sin(time) + 1 and is all but nothing
// near its trough, so it comes early, while that is near its crest.
TEST_F(EffectTestPartTest, EveryKeysEffectShowsFromTheStartViewWhileHeld) {
  struct Row {
    int32_t key;
    bool shift;
    int effects;
    // False where the effect cannot cover 1 % of the frame: the screen
    // sprites are never given an intensity here; the bubbles (0.2 to 16
    // units across, about twenty a second) and the lightning (bolts 1.3
    // units thick at their root) show, but small. They would need the start
    // view within about 300 and 40 units of the origin, and the colliding
    // boxes, their inner faces still 380 units out to either side after the
    // twenty frames a key is held, leave it once it comes closer than 580.
    bool visible;
  };
  const std::vector<Row> rows = {
      {'V', false, 0, true},  {'L', false, 1, true}, {'B', false, 1, true},  {'C', false, 1, true},
      {'D', false, 1, true},  {'E', false, 1, true}, {'F', false, 4, true},  {'G', false, 1, true},
      {'H', false, 1, true},  {'I', false, 1, true}, {'J', false, 1, true},  {'K', false, 10, true},
      {'M', false, 1, true},  {'N', false, 1, true}, {'O', false, 1, true},  {'P', false, 1, false},
      {'Q', false, 1, true},  {'R', false, 1, false}, {'S', false, 1, true}, {'T', false, 1, true},
      {'U', false, 1, true},  {'W', false, 1, false}, {'X', false, 1, true},  {'Y', false, 1, true},
      {'Z', false, 0, true},  {'A', true, 1, true},  {'B', true, 1, true},   {'C', true, 1, true},
      {'D', true, 1, true},   {'E', true, 1, true},  {'F', true, 1, true},   {'G', true, 1, true},
      {'H', true, 1, true},   {'I', true, 1, true},  {'J', true, 1, true},   {'K', true, 1, true},
      {'L', true, 1, true},   {'M', true, 1, true},  {'N', true, 1, true},   {'O', true, 1, true},
  };
  pixelsAfter(0.5);
  for (const Row& row : rows) {
    const std::string name = std::string(row.shift ? "Shift " : "") + static_cast<char>(row.key);
    ASSERT_EQ(part->countEffectsOfKey(row.key, row.shift), row.effects) << name;
    const bool statistics = row.key == 'V' && !row.shift;
    if (!statistics) part->key('V', false);
    press(row.key, row.shift);
    for (int n = 0; n < row.effects; ++n) EXPECT_TRUE(part->getEffectOfKey(row.key, row.shift, n)->isActive()) << name;
    for (int step = 0; step < 20; ++step) mode->frame(0.05);
    const TargetPixels held = readTargetPixels(application->getRenderer()->getDevice());
    release(row.key, row.shift);
    for (int n = 0; n < row.effects; ++n) EXPECT_FALSE(part->getEffectOfKey(row.key, row.shift, n)->isActive()) << name;
    const double changed = changedShare(held, pixelsAfter(0.0));
    if (row.visible) {
      EXPECT_GE(changed, 0.01) << name << " held";
    }
    if (!statistics) part->key('V', true);
  }
}

TEST_F(EffectTestPartTest, ShiftSelectsTheSecondBankAsTheKeyGoesDown) {
  // Shift and 'A': the strands. Releasing Shift first sends 'A' without
  // it, which switches nothing off.
  Effect* strands = part->getEffectOfKey('A', true);
  ASSERT_NE(strands, nullptr);
  part->key(kShift, false);
  part->key('A', false);
  EXPECT_TRUE(strands->isActive());
  part->key(kShift, true);
  part->key('A', true);
  EXPECT_TRUE(strands->isActive());
  part->key(kShift, false);
  part->key('A', false);
  part->key('A', true);
  EXPECT_FALSE(strands->isActive());
  part->key(kShift, true);
  // Past the second bank's last letter Shift changes nothing: the next
  // letter switches its first-bank effect.
  const int32_t past = EffectTestPart::kSecondBankLast + 1;
  ASSERT_NE(part->getEffectOfKey(past, false), nullptr);
  part->key(kShift, false);
  part->key(past, false);
  EXPECT_TRUE(part->getEffectOfKey(past, false)->isActive());
  part->key(past, true);
  part->key(kShift, true);
  // 'A' without Shift is no effect's key.
  EXPECT_EQ(part->countEffectsOfKey('A', false), 0);
  // Ctrl held as 'Y' goes down: the cube cloud with its glow pass.
  part->key(EffectTestPart::kCtrlKey, false);
  part->key('Y', false);
  EXPECT_TRUE(part->getCubeCloud()->isActive());
  EXPECT_TRUE(part->getCubeCloud()->isPulseOn());
  part->key('Y', true);
  part->key(EffectTestPart::kCtrlKey, true);
  part->key('Y', false);
  EXPECT_FALSE(part->getCubeCloud()->isPulseOn());
  part->key('Y', true);
}

// The spiky tube switches every light off on each call, drawn or not; the
// test scene after it is lit by the part's ambient and coloured lights all
// the same, in the first frame and later ones: its pedestal below the
// middle and its front pillars at either side are neither black nor the sky
// behind them (the statistics hidden).
TEST_F(EffectTestPartTest, TheTestSceneIsLitThoughTheSpikyTubeSwitchesTheLightsOff) {
  const Region objects[] = {{0.46f, 0.72f, 0.54f, 0.78f, "pedestal"},
                            {0.05f, 0.3f, 0.12f, 0.7f, "left pillar"},
                            {0.88f, 0.3f, 0.95f, 0.7f, "right pillar"}};
  part->key('V', false);
  for (double at : {0.5, 1.5}) {
    Frame lit = frameAfter(at);
    showObject(false);
    Frame sky = frameAfter(0.0);
    showObject(true);
    for (const Region& r : objects) {
      double brightest = 0.0;
      double change = 0.0;
      for (int shift : {0, 8, 16}) {
        brightest = std::max(brightest, lit.mean(r, shift));
        change = std::max(change, std::abs(lit.mean(r, shift) - sky.mean(r, shift)));
      }
      EXPECT_GT(brightest, 60.0) << r.name << " lit at " << part->getTime() << " s";
      EXPECT_GT(change, 30.0) << r.name << " drawn over the sky at " << part->getTime() << " s";
    }
  }
}

// The object hidden, so that only the sky box lies behind the probes.
TEST_F(EffectTestPartTest, StatisticsAndSkyBoxGiveWayWhileTheirKeysAreHeld) {
  showObject(false);
  frameAfter(0.5);
  constexpr Region kFirstLines{0.0f, 0.0f, 0.5f, 0.1f, "statistics"};
  Frame shown = frameAfter(0.1);
  part->key('Z', false);
  Frame black = frameAfter(0.1);
  EXPECT_FALSE(part->isSkyBoxShown());
  EXPECT_TRUE(black.drawn(kFirstLines)) << "the statistics over black";
  EXPECT_TRUE(black.untouched({0.0f, 0.9f, 0.1f, 1.0f, "bottom corner"})) << "no sky box";
  EXPECT_TRUE(shown.drawn({0.0f, 0.9f, 0.1f, 1.0f, "bottom corner"})) << "the sky box";
  part->key('V', false);
  EXPECT_FALSE(part->getFont()->isActive());
  EXPECT_TRUE(frameAfter(0.1).untouched(kFirstLines)) << "no statistics";
  part->key('V', true);
  part->key('Z', true);
  EXPECT_TRUE(part->isSkyBoxShown());
  EXPECT_TRUE(part->getFont()->isActive());
}

// The effects' index (src/effects/README.md) gives each class's keys in
// this mode as the part's table has them, both ways: every key the index
// lists, held, switches on the effects of exactly the classes whose rows
// list it (the statistics' font, the part's own, goes off instead) and
// none once released, and every effect of the table is switched by a key
// its row lists. The second bank is the letters kSecondBankFirst to
// kSecondBankLast; the README's keys table names both banks.
TEST_F(EffectTestPartTest, TheEffectsIndexGivesTheKeysOfThePartsTable) {
  const std::map<std::string, std::vector<IndexKey>> index = keyColumn();
  ASSERT_GT(index.size(), 40u) << "the index's class rows";
  std::map<IndexKey, std::set<std::string>> classesOfKey;
  for (const auto& [name, keys] : index) {
    for (const IndexKey& key : keys) {
      EXPECT_NE(key.letter, 0) << name << "'s key \"" << key.text << "\" is no key";
      if (key.letter != 0) classesOfKey[key].insert(name);
    }
  }
  std::set<const Effect*> switchedByItsRow;
  for (const auto& [key, named] : classesOfKey) {
    press(key.letter, key.shift, key.ctrl);
    std::set<std::string> classes;
    for (const Effect* effect : switchedOn()) {
      classes.insert(className(*effect));
      if (named.count(className(*effect)) == 1) switchedByItsRow.insert(effect);
    }
    release(key.letter, key.shift, key.ctrl);
    EXPECT_EQ(classes, named) << "the classes " << key.text << " switches, against the rows that list it";
    EXPECT_TRUE(switchedOn().empty()) << key.text << " released";
  }
  for (int i = 0; i < part->getEffectCount(); ++i) {
    const std::string name = className(*part->getEffect(i));
    EXPECT_EQ(index.count(name), 1u) << name << " has no row";
    EXPECT_EQ(switchedByItsRow.count(part->getEffect(i)), 1u) << name << " is switched by no key its row lists";
  }
  for (int32_t letter = 'A'; letter <= 'Z'; ++letter) {
    const bool inBank = letter >= EffectTestPart::kSecondBankFirst && letter <= EffectTestPart::kSecondBankLast;
    EXPECT_EQ(part->countEffectsOfKey(letter, true) > 0, inBank) << keyName(letter, true);
  }
  // The README's keys table has a row for each bank, as the part's table
  // has them: the first bank's letters from the first to the last with an
  // effect, and those between that have none.
  std::vector<int32_t> firstBank;
  for (int32_t letter = 'A'; letter <= 'Z'; ++letter) {
    if (part->countEffectsOfKey(letter, false) > 0) firstBank.push_back(letter);
  }
  ASSERT_FALSE(firstBank.empty());
  std::string first = "'" + keyName(firstBank.front(), false) + "' to '" + keyName(firstBank.back(), false) + "'";
  std::string gaps;
  for (int32_t letter = firstBank.front(); letter <= firstBank.back(); ++letter) {
    if (part->countEffectsOfKey(letter, false) > 0) continue;
    gaps += (gaps.empty() ? "" : ", ") + ("'" + keyName(letter, false) + "'");
  }
  if (!gaps.empty()) first += " (not " + gaps + ")";
  const std::string second = "Shift with '" + keyName(EffectTestPart::kSecondBankFirst, false) + "' to '" +
                             keyName(EffectTestPart::kSecondBankLast, false) + "'";
  const std::string readme = sourceText("README.md");
  for (const std::string& bank : {first, second}) {
    EXPECT_NE(readme.find("\n| " + bank + " | 5 |"), std::string::npos) << "README.md's keys table names the bank "
                                                                         << bank;
  }
}

}  // namespace

namespace {

// Keys can reach the part while its create still loads (the loading screen
// pumps the window's messages): before the effects exist they switch
// nothing.
TEST(EffectTestPartKeys, KeysBeforeCreateSwitchNothing) {
  EffectTestPart part(nullptr);
  for (int32_t key : {'S', 'V', 'Y', 'Z'}) {
    part.key(key, false);
    part.key(key, true);
  }
  part.key(kShift, false);
  part.key('A', false);
  EXPECT_EQ(part.getEffectCount(), 0);
  EXPECT_TRUE(part.isSkyBoxShown());
}

}  // namespace
