// The glow filter on a small scene: what glows gets a halo beyond its edge,
// what does not glow is left as it was, transparent things queued before the
// filter stay in the frame, and the states it touched are back afterwards.
#include "effects/GlowFilter.h"

#include <functional>
#include <memory>
#include <utility>

#include "support/DrawerFixture.h"

namespace {

// The active part of the test: a dim square on the left and a square on the
// right that glows (white in the glow pass), and on request a transparent red
// square at the top that the frame queues before the filter runs.
class GlowScene : public Renderable {
 public:
  GlowScene(Renderer* sceneRenderer, const std::function<void(const DeviceQuad&)>& drawQuad,
            const std::function<DeviceQuad(float, float, float, float, uint32_t)>& makeQuad)
      : renderer(sceneRenderer), draw(drawQuad) {
    dim = makeQuad(-8, -2, -4, 2, 0xFF404040u);   // columns 6 to 19
    glowing = makeQuad(4, -2, 8, 2, 0xFF404040u); // columns 45 to 57
    glowingBright = makeQuad(4, -2, 8, 2, 0xFFFFFFFFu);
    transparent = makeQuad(-2, 4, 2, 8, 0x80FF0000u);  // rows 6 to 19
    setActivePart();
  }
  void render(Renderable* requester, int passFlags) override {
    renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    if (passFlags == PassFlag::glow) {
      ++glowPasses;
      glowRequester = requester;
      draw(glowingBright);
      return;
    }
    draw(dim);
    draw(glowing);
    if (!queueTransparent) return;
    renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
    renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendSourceAlpha);
    renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendInverseSourceAlpha);
    draw(transparent);
    renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  }

  bool queueTransparent = false;
  int glowPasses = 0;
  Renderable* glowRequester = nullptr;

 private:
  Renderer* renderer;
  std::function<void(const DeviceQuad&)> draw;
  DeviceQuad dim, glowing, glowingBright, transparent;
};

class GlowFilterTest : public PlainViewFixture {
 protected:
  void SetUp() override {
    PlainViewFixture::SetUp();
    scene = std::make_unique<GlowScene>(
        renderer.get(), [this](const DeviceQuad& quad) { draw(quad); },
        [this](float x0, float y0, float x1, float y1, uint32_t argb) { return solid(x0, y0, x1, y1, 10, argb); });
    glow = std::make_unique<GlowFilter>(renderer.get());
    glow->init(10, 0.05f);
  }
  void TearDown() override {
    glow.reset();
    scene.reset();
    PlainViewFixture::TearDown();
  }

  // One frame: the scene's main pass, then the filter with these flags.
  void frame(int passFlags) {
    renderer->beginScene();
    scene->render(nullptr, PassFlag::normal);
    glow->render(nullptr, passFlags);
    renderer->endScene();
  }

  std::unique_ptr<GlowScene> scene;
  std::unique_ptr<GlowFilter> glow;
};

TEST_F(GlowFilterTest, WhatGlowsGetsAHaloAndTheRestIsLeftAlone) {
  const struct {
    int passFlags;
    bool glows;
  } rows[] = {{PassFlag::normal, true}, {PassFlag::normal | PassFlag::secondMain, true},
              {PassFlag::secondMain, false}, {PassFlag::glow, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "pass " << row.passFlags);
    scene->glowPasses = 0;
    frame(row.passFlags);
    EXPECT_EQ(scene->glowPasses, row.glows ? 1 : 0);
    if (row.glows) {
      EXPECT_EQ(scene->glowRequester, glow.get()) << "the filter asks for the glow pass";
      EXPECT_GT(green(pixel(51, 32)), 0xC0) << "the glowing square brightens";
      // The square covers columns 45 to 57 and rows 26 to 38.
      for (const auto& beyond : {std::make_pair(43, 32), std::make_pair(59, 32), std::make_pair(51, 24),
                                 std::make_pair(51, 40)}) {
        EXPECT_GT(green(pixel(beyond.first, beyond.second)), 0x30)
            << "the halo reaches beyond the edge at " << beyond.first << ", " << beyond.second;
      }
    } else {
      EXPECT_EQ(pixel(51, 32), 0x404040u);
      EXPECT_EQ(pixel(43, 32), 0u);
    }
    EXPECT_EQ(pixel(12, 32), 0x404040u) << "the dim square does not glow";
    EXPECT_EQ(pixel(36, 32), 0u) << "beyond the blur's reach";
    EXPECT_EQ(pixel(2, 60), 0u);
  }
}

TEST_F(GlowFilterTest, TheStatesItTouchedAreTheDefaultsAgainAndTheFrustumIsKept) {
  const Frustum before = renderer->getFrustum();
  renderer->beginScene();
  scene->render(nullptr, PassFlag::normal);
  glow->render(nullptr, PassFlag::normal);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::alphaBlend), RenderStateValue::off);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::zWrite), RenderStateValue::on);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::zFunction), RenderStateValue::compareLessEqual);
  EXPECT_EQ(renderer->getTextureState(0, TextureStateId::addressU), TextureStateValue::addressWrap);
  EXPECT_EQ(renderer->getTextureState(0, TextureStateId::addressV), TextureStateValue::addressWrap);
  EXPECT_EQ(renderer->getDeferredMode(), 1);
  EXPECT_FALSE(renderer->getFrustum().isOrthographic());
  EXPECT_FLOAT_EQ(renderer->getFrustum().getFar(), before.getFar());
  renderer->endScene();
}

TEST_F(GlowFilterTest, TransparentThingsQueuedBeforeTheGlowPassStayInTheFrame) {
  scene->queueTransparent = true;
  frame(PassFlag::normal);
  EXPECT_NEAR(red(pixel(32, 12)), 0x80, 6) << "the red square, half transparent over black";
  EXPECT_EQ(green(pixel(32, 12)), 0);
  EXPECT_EQ(pixel(32, 22), 0u) << "no red glow: it was not drawn into the glow pass";
  EXPECT_GT(green(pixel(43, 32)), 0x30) << "the glow itself is unchanged";
}

}  // namespace
