// The cloud ceiling: the wrap-around blur of its layers, the four layers
// multiplied and cut by the alpha test, the scrolling, and the states it
// leaves behind.
#include "effects/Effect4.h"

#include "EffectSceneFixture.h"

namespace {

// An 8 x 8 picture: pixel i has colour i * 0x010203 and the given alpha.
void fill(Image& picture, const std::function<uint32_t(int x, int y)>& alpha) {
  // The largest index, 63, gives 0x3F7EBD, so no channel carries into the next and none reaches
  // the alpha byte. Each pixel has its own colour, which shows up any that is moved or changed.
  picture.create(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint32_t i = static_cast<uint32_t>(y * 8 + x);
      picture.getPixels()[i] = alpha(x, y) << 24 | (i * 0x010203u);
    }
  }
}

uint32_t alphaOf(const Image& picture, int x, int y) { return picture.getPixels()[y * 8 + x] >> 24; }

TEST(CloudLayerBlur, TheMeanOfTheEightNeighboursWithTheEdgesWrapped) {
  // The sum of the eight neighbours is divided by 8 and cut. A bright column or row supplies three
  // of them, 765 / 8 = 95; a single one gives 255 / 8 = 31; seven of 255 and one of 254 give 2039
  // / 8 = 254.
  const struct {
    const char* what;
    std::function<uint32_t(int, int)> alpha;
    int x, y;
    uint32_t expected;
  } cases[] = {
      {"left edge reads the right column", [](int x, int) { return x == 7 ? 255u : 0u; }, 0, 3, 95},
      {"and the column beside it", [](int x, int) { return x == 7 ? 255u : 0u; }, 6, 3, 95},
      {"its own alpha is not counted", [](int x, int y) { return x == 3 && y == 3 ? 255u : 0u; }, 3, 3, 0},
      {"one bright neighbour", [](int x, int y) { return x == 3 && y == 3 ? 255u : 0u; }, 4, 2, 31},
      {"top edge reads the bottom row", [](int, int y) { return y == 7 ? 255u : 0u; }, 5, 0, 95},
      {"the corner reads the far corner", [](int x, int y) { return x == 7 && y == 7 ? 240u : 0u; }, 0, 0, 30},
      {"eight neighbours of 255", [](int, int) { return 255u; }, 4, 4, 255},
      {"a sum of 2039 truncates to 254", [](int x, int y) { return x == 3 && y == 3 ? 254u : 255u; }, 4, 4, 254},
  };
  for (const auto& c : cases) {
    Image picture;
    Image scratch;
    fill(picture, c.alpha);
    // The second picture has the same size and lets the sums read unblurred alphas. Blurring row
    // by row in place would already have put 31 at (2, 2) when (3, 3) is reached, and the case
    // expecting 0 would fail.
    scratch.create(8, 8);
    Effect4::smoothAlpha(picture, scratch);
    EXPECT_EQ(alphaOf(picture, c.x, c.y), c.expected) << c.what;
    // The blur may touch the alpha only, so the colour of all 64 pixels is compared, not just that
    // of the probed one.
    for (int i = 0; i < 64; ++i) {
      ASSERT_EQ(picture.getPixels()[i] & 0x00FFFFFFu, static_cast<uint32_t>(i) * 0x010203u) << "colour of " << i;
    }
  }
}

class CloudCeilingTest : public EffectSceneTest {
 protected:
  void SetUp() override {
    EffectSceneTest::SetUp();
    clouds = new Effect4(renderer.get());
    clouds->init();
    renderer->setFrustum(Frustum(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 3000.0f, false));
    // The view runs along y, so the up vector has to be another axis; z is given here.
    look(Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));  // looking up at the ceiling
  }
  void TearDown() override {
    clouds = nullptr;
    EffectSceneTest::TearDown();
  }

  // Every layer one white picture of this alpha.
  void layersOf(float alpha) {
    for (int i = 0; i < clouds->getLayerCount(); ++i) {
      Texture& layer = *clouds->getLayer(i);
      layer.getImage(0)->clear(Color(1, 1, 1, alpha));
      // The smaller levels are rebuilt from the new top picture. Otherwise they would keep the old
      // noise, and the drawn alpha would depend on the level sampled.
      layer.generateMipLevelsFromTop();
      layer.finalize();
    }
  }

  RefPtr<Effect4> clouds;
};

TEST_F(CloudCeilingTest, EveryLayerIsSmoothedNoiseOfItsOwnRoughness) {
  ASSERT_EQ(clouds->getLayerCount(), 4);
  for (int i = 0; i < 4; ++i) {
    RefPtr<Image> top = clouds->getLayer(i)->getImage(0);
    ASSERT_EQ(top->getWidth(), 128);
    // Both searches start at the far end of their range, so the first pixel replaces them. The
    // grey is read from the blue byte alone.
    int grey = 255;
    uint32_t lowest = 255, highest = 0;
    for (int p = 0; p < 128 * 128; ++p) {
      const uint32_t pixel = top->getPixels()[p];
      grey = std::min(grey, static_cast<int>(pixel & 0xFF));
      lowest = std::min(lowest, pixel >> 24);
      highest = std::max(highest, pixel >> 24);
    }
    // 0.9 * 255 is 229.5; the limit of 228 leaves a little room for truncation.
    EXPECT_GE(grey, 228) << "grey from 0.9 to 1, layer " << i;
    EXPECT_LT(lowest, highest) << "the alpha varies, layer " << i;
  }
}

// Four layers of alpha a give a^4: drawn where that exceeds 96 / 255,
// blended by it over the sky behind.
TEST_F(CloudCeilingTest, TheProductOfTheLayersIsCutByTheAlphaTest) {
  // 0.85 to the fourth is 0.522, or 133 of 255, which passes the test and becomes the red of white
  // over blue. 0.75 to the fourth is 0.316, about 81, below 96, so nothing is drawn.
  const struct {
    float alpha;
    int expectedRed;  // white clouds over a blue background
  } cases[] = {{1.0f, 255}, {0.85f, 133}, {0.75f, 0}};
  clouds->setActive(true);
  for (const auto& c : cases) {
    layersOf(c.alpha);
    drawFrame(Color(0, 0, 1, 1), [&] { clouds->render(nullptr, PassFlag::normal); });
    EXPECT_NEAR(red(pixel(32, 32)), c.expectedRed, 6) << "layer alpha " << c.alpha;
    // Blue stays full in all cases, since both the white clouds and the background have it at 255.
    EXPECT_EQ(blue(pixel(32, 32)), 255);
  }
}

TEST_F(CloudCeilingTest, DrawsOnlyOnTheMainPassWhileActiveAndPutsItsStatesBack) {
  layersOf(1.0f);
  const struct {
    int passFlags;
    bool active;
    bool drawn;
  } rows[] = {{PassFlag::normal, true, true},          {PassFlag::secondMain, true, false},
              {PassFlag::glow, true, false},            {PassFlag::reflection, true, false},
              {PassFlag::normal | PassFlag::cubeFace(0), true, false}, {PassFlag::normal, false, false}};
  for (const auto& row : rows) {
    clouds->setActive(row.active);
    drawFrame(Color(0, 0, 1, 1), [&] {
      clouds->render(nullptr, row.passFlags);
      // The states are read inside the frame, right after render, and also in the rows that draw
      // nothing, so an early return must leave them in order too.
      EXPECT_EQ(renderer->getRenderState(RenderStateId::alphaTest), 0);
      EXPECT_EQ(renderer->getRenderState(RenderStateId::alphaBlend), 0);
      EXPECT_EQ(renderer->getRenderState(RenderStateId::zWrite), 1);
      EXPECT_EQ(renderer->getDeferredMode(), 1);
      EXPECT_EQ(renderer->getTextureState(0, TextureStateId::colorOp), TextureStateValue::opModulate);
      EXPECT_EQ(renderer->getTextureState(0, TextureStateId::alphaOp), TextureStateValue::opSelectArg1);
      // In Direct3D a disabled colour operation ends the chain of texture stages; left on, the
      // fourth layer's stage could affect later drawing.
      EXPECT_EQ(renderer->getTextureState(3, TextureStateId::colorOp), TextureStateValue::opDisable);
    });
    EXPECT_NEAR(red(pixel(32, 32)), row.drawn ? 255 : 0, 3) << "pass " << row.passFlags << " active " << row.active;
  }
}

TEST_F(CloudCeilingTest, EachLayerScrollsAtItsOwnSpeedAndTiling) {
  clouds->update(12.0);
  drawFrame(Color(0, 0, 1, 1), [&] { clouds->render(nullptr, PassFlag::normal); });
  for (int i = 0; i < 4; ++i) {
    // The scroll is added before the tiling scale is applied. For layer 1 it is 12 * 20.3 / 1200 =
    // 0.203 and the scale is 1.1, so v runs from 0.2233 to 1.203 * 1.1 = 1.3233.
    const float scroll = static_cast<float>(12.0 * (20.0 * i + 0.3) / 1200.0);
    const float scale = static_cast<float>(i) + 0.1f;
    TextureCoordChannel& coords = *clouds->getMesh()->getTextureCoordChannel(i);
    EXPECT_FLOAT_EQ(coords.getCoord(1).u, scale) << "layer " << i;
    EXPECT_FLOAT_EQ(coords.getCoord(1).v, scroll * scale) << "layer " << i;
    EXPECT_FLOAT_EQ(coords.getCoord(3).v, (scroll + 1) * scale) << "layer " << i;
  }
  // While inactive, a further update adds nothing, so the time stays at the 12 of the first one.
  clouds->setActive(false);
  clouds->update(5.0);
  EXPECT_DOUBLE_EQ(clouds->getTime(), 12.0);
}

}  // namespace
