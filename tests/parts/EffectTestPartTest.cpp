// The effect test part (mode 5) on the default data, run in-process by the
// application on its own settings file, frames read back at fixed clock
// times: every key switches its effect on while held and off when
// released, Shift selects the second bank, 'V' hides the statistics, 'Z'
// the sky box.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "parts/EffectTestPart.h"
#include "platform/sys/Quit.h"
#include "rendering/Renderer.h"
#include "support/DrawerFixture.h"
#include "support/ModeApplication.h"

namespace {

constexpr int32_t kShift = EffectTestPart::kShiftKey;
// Channel differences between frames: at most kSame is the same picture,
// more than kChanged an effect on it.
constexpr int kSame = 6;
constexpr int kChanged = 24;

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
  // The largest channel difference between two frames.
  static int difference(const TargetPixels& a, const TargetPixels& b) {
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
      for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a.pixels[i] >> shift) & 255) - static_cast<int>((b.pixels[i] >> shift) & 255);
        largest = std::max(largest, d < 0 ? -d : d);
      }
    }
    return largest;
  }
  // Only the effects over the sky box: the object hidden, 'V' held, the
  // camera back to see the larger effects whole.
  void effectStage() {
    showObject(false);
    part->key('V', false);
    zoomOut(12.0f);
  }
  // Every mesh of the test scene drawn or not.
  void showObject(bool shown) {
    MeshContainer& scene = *part->getScene();
    for (int i = 0; i < scene.getOneMeshCount(); ++i) scene.setMeshEnabled(scene.getOneMesh(i)->getName(), shown);
  }
  // A left drag down the window: the camera this many bounding radii
  // away.
  void zoomOut(float zoom) {
    part->mouseMove(0.5f, 0.0f);
    part->mouseLeft(false);
    part->mouseMove(0.5f, (zoom - 1.0f) / 10.0f);  // "mouseScaleZ" 10
    mode->frame(0.0);
    part->mouseLeft(true);
  }
  void press(int32_t key, bool shift) {
    if (shift) part->key(kShift, false);
    part->key(key, false);
  }
  void release(int32_t key, bool shift) {
    part->key(key, true);
    if (shift) part->key(kShift, true);
  }

  std::unique_ptr<ModeApplication> mode;
  EffectTestPart* part = nullptr;
};

TEST_F(EffectTestPartTest, EveryKeyShowsItsEffectOnlyWhileHeld) {
  struct Row {
    int32_t key;
    bool shift;
    int effects;
    // False where a held key need not change the small frame: the depth
    // shadow has nothing to fall on without the object, the lightning's
    // thin random bolts can fall between its pixels, the mask fade-in
    // follows sin(time) + 1 and is all but nothing near its trough, and
    // the screen sprites are never given an intensity here.
    bool visible;
  };
  const std::vector<Row> rows = {
      {'C', false, 1, true},  {'E', false, 1, true},  {'F', false, 4, true},  {'U', false, 1, true},
      {'Y', false, 1, true},  {'J', true, 1, true},
      {'B', false, 1, true},  {'D', false, 1, true},  {'G', false, 1, true},  {'H', false, 1, true},
      {'I', false, 1, true},  {'J', false, 1, true},  {'K', false, 10, true}, {'L', false, 1, false},
      {'M', false, 1, true},  {'P', false, 1, false},
      {'N', false, 1, true},  {'O', false, 1, true},  {'Q', false, 1, true},  {'R', false, 1, false},
      {'S', false, 1, true},  {'T', false, 1, true}, {'W', false, 1, true},  {'X', false, 1, true},
      {'A', true, 1, true},   {'B', true, 1, true},   {'C', true, 1, true},   {'D', true, 1, true},
      {'E', true, 1, true},   {'F', true, 1, true},   {'G', true, 1, true},   {'H', true, 1, true},
      {'I', true, 1, true},   {'K', true, 1, true},   {'L', true, 1, true},   {'M', true, 1, true},
      {'N', true, 1, false},  {'O', true, 1, true},
  };
  effectStage();
  const TargetPixels still = pixelsAfter(0.5);
  ASSERT_FALSE(still.pixels.empty());
  EXPECT_LE(difference(pixelsAfter(0.1), still), kSame) << "nothing held: the sky box alone, unchanged";
  for (const Row& row : rows) {
    const std::string name = std::string(row.shift ? "Shift " : "") + static_cast<char>(row.key);
    ASSERT_EQ(part->countEffectsOfKey(row.key, row.shift), row.effects) << name;
    press(row.key, row.shift);
    for (int n = 0; n < row.effects; ++n) EXPECT_TRUE(part->getEffectOfKey(row.key, row.shift, n)->isActive()) << name;
    const int held = difference(pixelsAfter(0.25), still);
    if (row.visible) {
      EXPECT_GT(held, kChanged) << name << " held";
    }
    release(row.key, row.shift);
    EXPECT_FALSE(part->getEffectOfKey(row.key, row.shift)->isActive()) << name;
    EXPECT_LE(difference(pixelsAfter(0.05), still), kSame) << name << " released";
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
  // Past 'O' Shift changes nothing: 'W' is the bubbles either way.
  part->key(kShift, false);
  part->key('W', false);
  EXPECT_TRUE(part->getEffectOfKey('W', false)->isActive());
  part->key('W', true);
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
// the same, in the first frame and later ones: its ball at the top of the
// view and its pillars at the lower corners are neither black nor the sky
// behind them (the statistics hidden).
TEST_F(EffectTestPartTest, TheTestSceneIsLitThoughTheSpikyTubeSwitchesTheLightsOff) {
  const Region objects[] = {{0.42f, 0.02f, 0.58f, 0.2f, "ball"}, region::bottomRight};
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

// The object hidden: its ball and pillars reach into the probed corners.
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
