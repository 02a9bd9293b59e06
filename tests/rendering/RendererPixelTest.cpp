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
#include "rendering/RenderTarget.h"
#include "rendering/Renderer.h"
#include "support/DebugCapture.h"

namespace {

constexpr int kSize = 64;

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// One hidden window and one reference to the Direct3D interface for the whole
// executable, so SDL's video and the GL driver stay loaded to the end.
struct SharedWindow {
  HWND window = nullptr;
  IDirect3D8* d3d = nullptr;
};

SharedWindow& shared() {
  static SharedWindow state;
  if (state.window == nullptr) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.lpszClassName = "RendererPixelTest";
    RegisterClassA(&windowClass);
    state.window = CreateWindowExA(0, "RendererPixelTest", "renderer test", WS_OVERLAPPED, 0, 0, kSize, kSize,
                                   nullptr, nullptr, nullptr, nullptr);
    state.d3d = Direct3DCreate8(D3D_SDK_VERSION);
  }
  return state;
}

class PixelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::copy(textureFormatSupported, textureFormatSupported + textureFormatCount, savedSupport);
    SharedWindow& s = shared();
    ASSERT_NE(s.window, nullptr);
    ASSERT_NE(s.d3d, nullptr);
    s.d3d->AddRef();
    direct3DInterface = s.d3d;
    renderer = std::make_unique<Renderer>();
    TextureFormat format;
    format.set32Bit(false);
    renderer->init(s.window, kSize, kSize, false, false, false, format, 0, 0);
    ASSERT_NE(renderer->getDevice(), nullptr);
    renderer->setViewport(Viewport(0.0f, 0.0f, kSize, kSize, 0.0f, 1.0f));
    renderer->setFrustum(Frustum(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 100.0f, false));
    renderer->setCameraMatrix(Matrix());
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
  struct Quad {
    RefPtr<VertexBuffer> vb;
    RefPtr<IndexBuffer> ib;
  };
  Quad quad(float x0, float y0, float x1, float y1, float z, uint32_t argb) {
    struct Vertex {
      float x, y, z;
      uint32_t colour;
    };
    const Vertex corners[4] = {{x0, y1, z, argb}, {x1, y1, z, argb}, {x1, y0, z, argb}, {x0, y0, z, argb}};
    VertexFormat format;
    format.useNormal(false);
    format.setTexCoordSetCount(0);
    Quad q;
    q.vb = renderer->createVertexBuffer();
    q.vb->create(4, &format, 0);
    std::memcpy(q.vb->lock(0, -1, false), corners, sizeof corners);
    q.vb->unLock();
    q.ib = renderer->createIndexBuffer();
    q.ib->create(6, false);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(q.ib->lock(0, -1, false), indices, sizeof indices);
    q.ib->unLock();
    return q;
  }

  // Blended, unculled, without depth test: the triangle drawn last shows.
  void blendedStates() {
    renderer->setRenderState(3, 0);
    renderer->setRenderState(1, 7);
    renderer->setRenderState(0, 0);
    renderer->setRenderState(11, 1);
    renderer->setRenderState(9, 4);
    renderer->setRenderState(10, 5);
    renderer->setTextureState(0, 10, 2);
    renderer->setTextureState(0, 11, 2);
  }

  uint32_t pixel(int x, int y) {
    IDirect3DDevice8* device = renderer->getDevice();
    IDirect3DSurface8* target = nullptr;
    device->GetRenderTarget(&target);
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    IDirect3DTexture8* copy = nullptr;
    uint32_t value = 0;
    if (SUCCEEDED(device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &copy))) {
      IDirect3DSurface8* level = nullptr;
      copy->GetSurfaceLevel(0, &level);
      device->CopyRects(target, nullptr, 0, level, nullptr);
      D3DLOCKED_RECT locked{};
      level->LockRect(&locked, nullptr, D3DLOCK_READONLY);
      std::memcpy(&value, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
      level->UnlockRect();
      level->Release();
      copy->Release();
    }
    target->Release();
    return value & 0x00FFFFFFu;
  }

  std::unique_ptr<Renderer> renderer;
  // The device's answers refill the global format support; kept for the next test.
  bool savedSupport[textureFormatCount] = {};
};

TEST_F(PixelTest, BlendedTrianglesAreDrawnBackToFront) {
  // Issued near first, far second; the near red square must end on top.
  Quad nearRed = quad(-5.0f, -5.0f, 5.0f, 5.0f, 10.0f, 0xFFFF0000u);
  Quad farBlue = quad(-20.0f, -20.0f, 0.0f, 20.0f, 20.0f, 0xFF0000FFu);
  renderer->beginScene();
  renderer->clear(3, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f);
  blendedStates();
  renderer->drawIndexedTriangles(nearRed.vb, nearRed.ib, 0, -1);
  renderer->drawIndexedTriangles(farBlue.vb, farBlue.ib, 0, -1);
  renderer->endScene();
  EXPECT_EQ(pixel(28, 32), 0xFF0000u) << "overlap: the near square is drawn last";
  EXPECT_EQ(pixel(36, 32), 0xFF0000u) << "near square alone";
  EXPECT_EQ(pixel(4, 32), 0x0000FFu) << "far square alone";
  EXPECT_EQ(pixel(60, 4), 0x000000u) << "background";
}

TEST_F(PixelTest, WithoutBlendingTheIssueOrderDecides) {
  Quad nearRed = quad(-5.0f, -5.0f, 5.0f, 5.0f, 10.0f, 0xFFFF0000u);
  Quad farBlue = quad(-20.0f, -20.0f, 0.0f, 20.0f, 20.0f, 0xFF0000FFu);
  renderer->beginScene();
  renderer->clear(3, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f);
  blendedStates();
  renderer->setRenderState(11, 0);
  renderer->drawIndexedTriangles(nearRed.vb, nearRed.ib, 0, -1);
  renderer->drawIndexedTriangles(farBlue.vb, farBlue.ib, 0, -1);
  renderer->endScene();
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
  renderer->setRenderState(11, 0);
  renderer->drawIndexedTriangles(green.vb, green.ib, 0, -1);
  renderer->endScene();
  EXPECT_EQ(pixel(32, 32), 0x00FF00u);
  EXPECT_EQ(renderer->present(), 0);
  EXPECT_EQ(backBuffer->getWidth(), kSize);
  EXPECT_FALSE(debug.contains("Renderer::setTarget - failed"));
}

TEST_F(PixelTest, FullScreenSwitchGivesTheWindowItsStyleAndBackItsOwn) {
  HWND window = shared().window;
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
