// Render targets on the device layer: drawn into, read back into pictures,
// rebuilt at their requested size after a device reset, and copied into a
// texture.
#include "TextureDeviceFixture.h"
#include "rendering/RenderStateIds.h"
#include "rendering/Renderable.h"
#include "rendering/Texture.h"

namespace {

// Draws a four-coloured texture into render targets and compares pixels read back with getImage(),
// or from the back buffer with pixel(). The usual path is to remember the current target, switch
// inside a scene, draw, and switch back before the scene ends. Blended triangles are queued by the
// renderer instead of drawn at once, so several tests check that the queue is emptied into the
// right target before a switch or a read. The helpers are shared with a separate drawing class,
// which is why a few are public.
class RenderTargetTest : public TextureDeviceTest {
 protected:
  // The picture is red at top left, green at top right, blue at bottom left and white at bottom
  // right. It is painted into level 0 first, and finalize() follows once the pixels are there.
  RefPtr<Texture> quadrants() {
    RefPtr<Texture> texture = renderer->createTexture();
    texture->create(8, 8, false, TextureFormat());
    paintQuadrants(*texture->getImage(0));
    texture->finalize();
    return texture;
  }

  // Draws the quadrant texture into `target`, then switches back.
  void drawInto(RenderTarget* target, BaseTexture* texture) {
    // The reference is taken before the switch, as getTarget() would afterwards give the offscreen
    // target.
    RefPtr<RenderTarget> backBuffer = renderer->getTarget();
    renderer->beginScene();
    renderer->setTarget(target);
    drawTextured(texture);
    renderer->setTarget(backBuffer.get());
    renderer->endScene();
  }

  void resetDevice() {
    // One loss is played through: present() notices it, the first response skips a frame, and the
    // second resets the device and returns 0.
    d3d8LoseDevice(1);
    EXPECT_EQ(renderer->present(), 1);
    EXPECT_EQ(renderer->respondToLostDevice(), 1);
    EXPECT_EQ(renderer->respondToLostDevice(), 0);
  }

 public:
  // For the drawings handed to the renderer.
  template <class SetUp>
  void drawSquare(BaseTexture* texture, SetUp setUp) {
    drawTextured(texture, setUp);
  }
  Renderer* rendererOf() { return renderer.get(); }

 protected:
  static uint32_t at(const RefPtr<Image>& image, int x, int y) {
    // The top byte is masked off, so the tests compare colour alone.
    return image->getPixels()[y * image->getWidth() + x] & 0x00FFFFFFu;
  }
};

TEST_F(RenderTargetTest, ATargetIsDrawnReadBackAndRebuiltAfterAReset) {
  RefPtr<RenderTarget> target = renderer->createRenderTarget();
  target->resize(32, 16);
  EXPECT_EQ(target->getWidth(), 32);
  EXPECT_EQ(target->getHeight(), 16);
  RefPtr<Texture> texture = quadrants();
  // The second round runs after a reset and draws again, since the contents of a render target do
  // not survive one. The samples lie well inside each quadrant: with 32 by 16 pixels the borders
  // are at x = 16 and y = 8.
  for (int round = 0; round < 2; ++round) {
    drawInto(target.get(), texture.get());
    RefPtr<Image> picture = target->getImage(0);
    ASSERT_EQ(picture->getWidth(), 32) << round;
    ASSERT_EQ(picture->getHeight(), 16) << round;
    EXPECT_EQ(at(picture, 4, 2), 0xFF0000u) << round;
    EXPECT_EQ(at(picture, 28, 2), 0x00FF00u) << round;
    EXPECT_EQ(at(picture, 4, 14), 0x0000FFu) << round;
    EXPECT_EQ(at(picture, 28, 14), 0xFFFFFFu) << round;
    if (round == 0) resetDevice();
    EXPECT_EQ(target->getWidth(), 32) << "same size after the reset";
    EXPECT_EQ(target->getRequestedHeight(), 16);
  }
  EXPECT_EQ(pixel(32, 32), 0x000000u) << "the back buffer was left alone";
  EXPECT_FALSE(debug.contains("RenderTarget::create - texturecreation failed"));
}

class SixteenBitTargetTest : public RenderTargetTest {
 protected:
  bool sixteenBitDesktop() const override { return true; }
};

TEST_F(SixteenBitTargetTest, ASixteenBitTargetReadsBackWithTheLowBitsClear) {
  RefPtr<RenderTarget> target = renderer->createRenderTarget();
  target->resize(16, 16);
  EXPECT_EQ(target->getFormat().getBits(), 16);
  // The temporary reference lasts until the end of this statement, which keeps the texture alive
  // through the whole draw.
  drawInto(target.get(), quadrants().get());
  RefPtr<Image> picture = target->getImage(0);
  // Five bits of 31 shifted up by 3 give 0xF8, and six bits of 63 shifted up by 2 give 0xFC. The
  // low bits stay zero; they are not filled by repeating the high ones.
  EXPECT_EQ(picture->getPixels()[15 * 16 + 15], 0x00F8FCF8u) << "white through R5G6B5";
  EXPECT_EQ(picture->getPixels()[0], 0x00F80000u) << "red through R5G6B5";
}

TEST_F(RenderTargetTest, TheBackBufferCopiedIntoATextureDrawsLikeOne) {
  renderer->beginScene();
  drawTextured(quadrants().get());
  renderer->endScene();
  RefPtr<RenderTarget> backBuffer = renderer->getTarget();
  // After the copy the wrapper can serve as a texture. Drawing it into a second target and reading
  // that one back checks the copy by its contents, not just by its pointer.
  backBuffer->buildTextureFromTarget();
  EXPECT_EQ(backBuffer->getRequestedWidth(), size);
  EXPECT_EQ(backBuffer->getRequestedHeight(), size);
  ASSERT_NE(backBuffer->getD3DTexture(), nullptr);

  RefPtr<RenderTarget> target = renderer->createRenderTarget();
  target->resize(64, 64);
  drawInto(target.get(), backBuffer.get());
  RefPtr<Image> picture = target->getImage(0);
  EXPECT_EQ(at(picture, 16, 16), 0xFF0000u);
  EXPECT_EQ(at(picture, 48, 16), 0x00FF00u);
  EXPECT_EQ(at(picture, 16, 48), 0x0000FFu);
  EXPECT_EQ(at(picture, 48, 48), 0xFFFFFFu);
}

TEST_F(RenderTargetTest, ReadingBackInTheMiddleOfAFrameDrawsTheQueuedBlendedTriangles) {
  RefPtr<RenderTarget> target = renderer->createRenderTarget();
  target->resize(16, 16);
  RefPtr<Texture> texture = quadrants();
  RefPtr<RenderTarget> backBuffer = renderer->getTarget();
  renderer->beginScene();
  renderer->setTarget(target.get());
  drawTextured(texture.get(), [this] {
    renderer->setRenderState(RenderStateId::alphaBlend, 1);  // blending on: the square is queued
    renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendSourceAlpha);
    renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendInverseSourceAlpha);
  });
  // Without something in the queue the rest would prove nothing. getImage() has to draw the queue
  // before copying, or the picture would lack the square.
  ASSERT_GT(renderer->getDeferredTriangleCount(), 0);
  RefPtr<Image> picture = target->getImage(0);
  EXPECT_EQ(renderer->getDeferredTriangleCount(), 0);
  renderer->setTarget(backBuffer.get());
  renderer->endScene();
  EXPECT_EQ(at(picture, 12, 12), 0xFFFFFFu);
  EXPECT_EQ(at(picture, 4, 4), 0xFF0000u);
}

TEST_F(RenderTargetTest, ATargetBoundOnAStageIsUnboundWhileItIsDrawnInto) {
  RefPtr<RenderTarget> target = renderer->createRenderTarget();
  target->resize(16, 16);
  RefPtr<Texture> texture = quadrants();
  drawInto(target.get(), texture.get());
  RefPtr<RenderTarget> backBuffer = renderer->getTarget();
  renderer->beginScene();
  renderer->setTexture(0, target.get());
  // The closed gate would block an ordinary unbinding. setTarget() must clear the stage all the
  // same, since a surface cannot be sampled while it is drawn into.
  renderer->setRenderStateEnabled(RenderGate::textureBinding, false);
  renderer->setTarget(target.get());
  EXPECT_EQ(boundTextures[0], nullptr) << "gate or not";
  IDirect3DBaseTexture8* onDevice = nullptr;
  renderer->getDevice()->GetTexture(0, &onDevice);
  EXPECT_EQ(onDevice, nullptr);
  // Opened again so that the draw below can bind the target as a texture.
  renderer->setRenderStateEnabled(RenderGate::textureBinding, true);
  renderer->setTarget(backBuffer.get());
  // Binding it again samples the picture drawn into it.
  drawTextured(target.get());
  renderer->endScene();
  EXPECT_EQ(pixel(8, 8), 0xFF0000u);
  EXPECT_EQ(pixel(56, 56), 0xFFFFFFu);
}

// A textured square drawn blended, as a part's first frame might draw it.
class SquareDrawing : public Renderable {
 public:
  // Both pointers are borrowed, so the fixture and the texture have to outlive this object.
  SquareDrawing(RenderTargetTest* owner, BaseTexture* picture) : test(owner), texture(picture) {}
  void render(Renderable*, int flags) override {
    // Kept so that the test can see which pass flags prepareDrawing() handed on.
    passFlags = flags;
    test->drawSquare(texture, [this] {
      Renderer* r = test->rendererOf();
      r->setRenderState(RenderStateId::alphaBlend, 1);  // queued, and drawn at the frame's end
      r->setTextureState(0, TextureStateId::colorOp, TextureStateValue::opSelectArg1);
    });
  }
  int passFlags = 0;

 private:
  RenderTargetTest* test;
  BaseTexture* texture;
};

TEST_F(RenderTargetTest, PreparedDrawingBuildsItsProgramsAwayFromTheBackBuffer) {
  renderer->beginScene();
  // Magenta occurs nowhere in the texture, so a stray draw into the back buffer would show at
  // once.
  renderer->clear(3, Color(1.0f, 0.0f, 1.0f, 1.0f), 0, 1.0f);
  renderer->endScene();
  const int targets = renderer->getRenderTargetCount();
  const Viewport viewport = renderer->getViewport();
  RefPtr<Texture> texture = quadrants();
  SquareDrawing item(this, texture.get());
  // The counter restarts here, so it covers prepareDrawing() alone. The square is blended and
  // therefore queued, which means that its program is built only if the preparation also draws the
  // queue.
  d3d8ResetStatistics();
  renderer->prepareDrawing(item, PassFlag::normal);
  EXPECT_EQ(item.passFlags, PassFlag::normal);
  EXPECT_GT(d3d8GetStatistics().programsBuilt, 0u);
  EXPECT_EQ(pixel(32, 32), 0xFF00FFu) << "the back buffer was left alone";
  EXPECT_EQ(renderer->getRenderTargetCount(), targets) << "no scratch target stays registered";
  EXPECT_EQ(renderer->getViewport().getWidth(), viewport.getWidth());

  d3d8ResetStatistics();
  renderer->beginScene();
  item.render(nullptr, PassFlag::normal);
  renderer->endScene();
  EXPECT_EQ(d3d8GetStatistics().programsBuilt, 0u) << "the frame finds every program built";
  EXPECT_EQ(pixel(8, 8), 0xFF0000u);
}

TEST_F(RenderTargetTest, WhatTheFrameQueuedIsDrawnIntoTheFrameBeforeASwitch) {
  RefPtr<RenderTarget> target = renderer->createRenderTarget();
  target->resize(16, 16);
  RefPtr<Texture> texture = quadrants();
  RefPtr<RenderTarget> backBuffer = renderer->getTarget();
  renderer->beginScene();
  drawTextured(texture.get(), [this] {
    renderer->setRenderState(RenderStateId::alphaBlend, 1);
    // One and zero make the blend a plain overwrite: the square still goes through the queue, yet
    // its colours arrive unchanged.
    renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
    renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendZero);
  });
  ASSERT_GT(renderer->getDeferredTriangleCount(), 0);
  renderer->setTarget(target.get());
  EXPECT_EQ(renderer->getDeferredTriangleCount(), 0);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::alphaBlend), 1) << "the frame's states are kept";
  // Black is put into the offscreen target after the switch. Had the square stayed queued, the end
  // of the scene would have drawn it over this, and the sample at 8, 8 would be white.
  renderer->clear(3, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f);
  renderer->endScene();
  // This scene exists just to make the back buffer current again.
  renderer->beginScene();
  renderer->setTarget(backBuffer.get());
  renderer->endScene();
  EXPECT_EQ(at(target->getImage(0), 8, 8), 0x000000u) << "nothing of the frame in the offscreen target";
  EXPECT_EQ(pixel(16, 16), 0xFF0000u) << "the queued square is in the frame";
  EXPECT_EQ(pixel(48, 48), 0xFFFFFFu);
}

TEST_F(RenderTargetTest, AWrapperKeepsItsFirstSurface) {
  RefPtr<RenderTarget> backBuffer = renderer->getTarget();
  IDirect3DSurface8* kept = backBuffer->getSurface();
  IDirect3DSurface8* another = nullptr;
  renderer->getDevice()->GetRenderTarget(&another);
  // A wrapper that has a surface refuses another one: it traces the error and keeps the old
  // surface.
  backBuffer->setTarget(another);
  EXPECT_TRUE(debug.contains("RenderTarget::setTarget - error"));
  EXPECT_EQ(backBuffer->getSurface(), kept);
}

TEST_F(RenderTargetTest, ReadBackFailuresAreReported) {
  RefPtr<RenderTarget> target = renderer->createRenderTarget();
  target->resize(8, 8);
  // The copy fails once. getImage() must still return a picture and not null, so that a caller can
  // use its size.
  sysInjectFault("CopyRects");
  RefPtr<Image> picture = target->getImage(0);
  EXPECT_TRUE(debug.contains("RenderTarget::getImage - copyRects failed"));
  EXPECT_EQ(picture->getWidth(), 8) << "a picture of the target's size all the same";
}

}  // namespace
