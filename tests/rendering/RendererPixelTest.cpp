// The renderer on the real device layer, headless: the deferred sorting seen
// in the pixels read back, and recovery from a lost device and a refused
// reset with the back buffer still reachable through its wrapper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/Vector.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/Quit.h"
#include "platform/win/WinUser.h"
#include "rendering/RenderStateIds.h"
#include "rendering/RenderTarget.h"
#include "rendering/Renderer.h"
#include "rendering/TextureStages.h"
#include "support/DebugCapture.h"
#include "support/DevicePixels.h"
#include "support/HeadlessRenderer.h"

namespace {

constexpr int kSize = 64;

class PixelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::copy(textureFormatSupported, textureFormatSupported + textureFormatCount, savedSupport);
    renderer = startHeadlessRenderer(kSize, thirtyTwoBitFormat());
    ASSERT_NE(renderer, nullptr) << "no hidden window or Direct3D interface";
    ASSERT_NE(renderer->getDevice(), nullptr);
  }

  void TearDown() override {
    renderer.reset();
    sysClearFaults();
    d3d8ClearTestSeam();
    sysTakeQuitRequest();
    std::copy(savedSupport, savedSupport + textureFormatCount, textureFormatSupported);
  }

  // A square of one colour at depth z, as two triangles of position and
  // diffuse colour, covering x0..x1 and y0..y1 in view space.
  using Quad = DeviceQuad;
  Quad quad(float x0, float y0, float x1, float y1, float z, uint32_t argb) {
    return makeSolidQuad(*renderer, x0, y0, x1, y1, z, argb);
  }

  // Blended, unculled, without depth test: the triangle drawn last shows.
  void blendedStates() {
    renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullNone);
    renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareAlways);
    renderer->setRenderState(RenderStateId::zWrite, 0);
    renderer->setRenderState(RenderStateId::alphaBlend, 1);
    renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendSourceAlpha);
    renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendInverseSourceAlpha);
    renderer->setTextureState(0, TextureStateId::colorOp, TextureStateValue::opSelectArg2);
    renderer->setTextureState(0, TextureStateId::alphaOp, TextureStateValue::opSelectArg2);
  }

  uint32_t pixel(int x, int y) { return readTargetPixel(renderer->getDevice(), x, y); }

  // A near red square and a far blue one that overlap it.
  struct NearAndFar {
    Quad nearRed;
    Quad farBlue;
  };
  NearAndFar nearAndFar() {
    return {quad(-5.0f, -5.0f, 5.0f, 5.0f, 10.0f, 0xFFFF0000u), quad(-20.0f, -20.0f, 0.0f, 20.0f, 20.0f, 0xFF0000FFu)};
  }
  // One frame over black: the near square issued first, the far one second,
  // blended or not.
  void drawNearThenFar(const NearAndFar& squares, bool blended) {
    const Quad& nearRed = squares.nearRed;
    const Quad& farBlue = squares.farBlue;
    renderer->beginScene();
    renderer->clear(3, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f);
    blendedStates();
    if (!blended) renderer->setRenderState(RenderStateId::alphaBlend, 0);
    renderer->drawIndexedTriangles(nearRed.vb, nearRed.ib, 0, -1);
    renderer->drawIndexedTriangles(farBlue.vb, farBlue.ib, 0, -1);
    renderer->endScene();
  }

  std::unique_ptr<Renderer> renderer;
  // The device's answers refill the global format support; kept for the next test.
  bool savedSupport[textureFormatCount] = {};
};

TEST_F(PixelTest, BlendedTrianglesAreDrawnBackToFront) {
  // Issued near first, far second; the near red square must end on top.
  drawNearThenFar(nearAndFar(), true);
  EXPECT_EQ(pixel(28, 32), 0xFF0000u) << "overlap: the near square is drawn last";
  EXPECT_EQ(pixel(36, 32), 0xFF0000u) << "near square alone";
  EXPECT_EQ(pixel(4, 32), 0x0000FFu) << "far square alone";
  EXPECT_EQ(pixel(60, 4), 0x000000u) << "background";
}

// The sort reads each draw's static index buffer every frame: reading leaves
// what the device holds as it is, so nothing is uploaded again.
TEST_F(PixelTest, BlendedTrianglesSortedEveryFrameLeaveTheirStaticBuffersAsUploaded) {
  const NearAndFar squares = nearAndFar();
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    d3d8ResetStatistics();
    drawNearThenFar(squares, true);
    EXPECT_EQ(d3d8GetStatistics().staticBufferRewrites, 0u);
    EXPECT_EQ(pixel(28, 32), 0xFF0000u) << "overlap: the near square is drawn last";
  }
}

TEST_F(PixelTest, WithoutBlendingTheIssueOrderDecides) {
  drawNearThenFar(nearAndFar(), false);
  EXPECT_EQ(pixel(28, 32), 0x0000FFu);
}

TEST_F(PixelTest, ALostDeviceIsResetOnceTheResetSucceedsAndTheBackBufferStaysReachable) {
  DebugCapture debug;
  RefPtr<RenderTarget> backBuffer = renderer->getTarget();
  RefPtr<RenderTarget> offscreen = renderer->createRenderTarget();
  offscreen->resize(32, 32);
  d3d8LoseDevice(1);
  EXPECT_EQ(renderer->present(), 1);
  EXPECT_EQ(renderer->respondToLostDevice(), 1);
  sysInjectFault("Reset");
  EXPECT_EQ(renderer->respondToLostDevice(), 1);
  EXPECT_TRUE(debug.contains("Renderer::respondToLostDevice - cannot reset"));
  EXPECT_EQ(renderer->respondToLostDevice(), 0);
  EXPECT_EQ(renderer->respondToLostDevice(), 0);
  EXPECT_EQ(offscreen->getWidth(), 32);

  // Draw into the offscreen target, then back into the back buffer.
  Quad green = quad(-20.0f, -20.0f, 20.0f, 20.0f, 10.0f, 0xFF00FF00u);
  renderer->beginScene();
  renderer->setTarget(offscreen.get());
  renderer->setTarget(backBuffer.get());
  renderer->clear(3, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f);
  blendedStates();
  renderer->setRenderState(RenderStateId::alphaBlend, 0);
  renderer->drawIndexedTriangles(green.vb, green.ib, 0, -1);
  renderer->endScene();
  EXPECT_EQ(pixel(32, 32), 0x00FF00u);
  EXPECT_EQ(renderer->present(), 0);
  EXPECT_EQ(backBuffer->getWidth(), kSize);
  EXPECT_FALSE(debug.contains("Renderer::setTarget - failed"));
}

TEST_F(PixelTest, FullScreenSwitchGivesTheWindowItsStyleAndBackItsOwn) {
  HWND window = headlessDisplay().window;
  // Visibility is the window's state, not part of the style compared here.
  auto style = [&] { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & ~WS_VISIBLE; };
  DWORD windowed = style();
  renderer->setFullScreen(true, 640, 480, false);
  EXPECT_EQ(style(), WS_POPUP | WS_SYSMENU);
  EXPECT_TRUE(renderer->isFullScreen());
  renderer->setFullScreen(false, kSize, kSize, false);
  EXPECT_EQ(style(), windowed);
  EXPECT_FALSE(renderer->isFullScreen());
  EXPECT_EQ(renderer->respondToLostDevice(), 0);
}

}  // namespace
