#pragma once
// A Renderer on the real device layer (headless), for the texture, target
// and texture-manager tests: a 64 x 64 X8R8G8B8 back buffer, an identity
// camera looking along +z, and helpers that draw a textured square and read
// pixels back from the current target. Header-only: the scene tests use it
// too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/Image.h"
#include "foundation/Vector.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/Quit.h"
#include "platform/win/WinUser.h"
#include "rendering/BaseTexture.h"
#include "rendering/RenderTarget.h"
#include "rendering/Renderer.h"
#include "rendering/TextureFormat.h"
#include "support/DebugCapture.h"

class TextureDeviceTest : public ::testing::Test {
 public:
  static constexpr int size = 64;

 protected:
  struct Shared {
    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
  };

  static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
  }

  // One hidden window and one reference to the Direct3D interface for the
  // whole executable, so SDL's video and the GL driver stay loaded.
  static Shared& shared() {
    static Shared state;
    if (state.window == nullptr) {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = windowProc;
      windowClass.lpszClassName = "TextureDeviceTest";
      RegisterClassA(&windowClass);
      state.window = CreateWindowExA(0, "TextureDeviceTest", "texture test", WS_OVERLAPPED, 0, 0, size, size,
                                     nullptr, nullptr, nullptr, nullptr);
      state.d3d = Direct3DCreate8(D3D_SDK_VERSION);
    }
    return state;
  }

  void SetUp() override {
    std::copy(textureFormatSupported, textureFormatSupported + textureFormatCount, savedSupport);
    start(sixteenBitDesktop());
  }
  // Fixtures of a 16-bit desktop say so here, so that one device is made.
  virtual bool sixteenBitDesktop() const { return false; }

  void TearDown() override {
    renderer.reset();
    sysClearFaults();
    d3d8ClearTestSeam();
    sysTakeQuitRequest();
    defaultTextureFormat = TextureFormat();
    std::copy(savedSupport, savedSupport + textureFormatCount, textureFormatSupported);
  }

  // (Re)creates the renderer; a 16-bit desktop, and so back buffer, on
  // request.
  void start(bool sixteenBits = false) {
    renderer.reset();
    if (sixteenBits) d3d8OverrideDisplayModes({{D3DDISPLAYMODE{size, size, 60, D3DFMT_R5G6B5}}});
    Shared& s = shared();
    ASSERT_NE(s.window, nullptr);
    ASSERT_NE(s.d3d, nullptr);
    s.d3d->AddRef();
    direct3DInterface = s.d3d;
    renderer = std::make_unique<Renderer>();
    TextureFormat format;
    if (sixteenBits) {
      format.set16Bit();
    } else {
      format.set32Bit(false);
    }
    renderer->init(s.window, size, size, false, false, false, format, 0, 0);
    ASSERT_NE(renderer->getDevice(), nullptr);
    setView();
  }

  void setView() {
    renderer->setViewport(Viewport(0.0f, 0.0f, size, size, 0.0f, 1.0f));
    renderer->setFrustum(Frustum(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 100.0f, false));
    renderer->setCameraMatrix(Matrix());
  }

  // A square at depth 10 covering the whole view (x and y from -10 to 10),
  // texture coordinates (0, 0) top left to (1, 1) bottom right, every
  // vertex with the same normal.
  struct Square {
    RefPtr<VertexBuffer> vb;
    RefPtr<IndexBuffer> ib;
  };
  Square square(const Vector& normal = Vector(0.0f, 0.0f, -1.0f)) {
    struct Vertex {
      float x, y, z, nx, ny, nz;
      uint32_t colour;
      float u, v;
    };
    const float nx = normal.getX(), ny = normal.getY(), nz = normal.getZ();
    const Vertex corners[4] = {{-10, 10, 10, nx, ny, nz, 0xFFFFFFFFu, 0, 0},
                               {10, 10, 10, nx, ny, nz, 0xFFFFFFFFu, 1, 0},
                               {10, -10, 10, nx, ny, nz, 0xFFFFFFFFu, 1, 1},
                               {-10, -10, 10, nx, ny, nz, 0xFFFFFFFFu, 0, 1}};
    VertexFormat format;
    Square q;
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

  // Unlit, unculled, no depth test, point sampling on stage 0.
  void plainStates() {
    renderer->setRenderState(3, 0);
    renderer->setRenderState(4, 0);
    renderer->setRenderState(0, 0);
    renderer->setRenderState(1, 7);
    renderer->setTextureState(0, 4, 1);
    renderer->setTextureState(0, 5, 1);
    renderer->setTextureState(0, 6, 0);
  }

  // Draws the square with `texture` on stage 0 into the current target,
  // after `setUp` has set the states (the texture's own bind runs inside
  // setTexture); the colour operation defaults to texture x diffuse.
  template <class SetUp>
  void drawTextured(BaseTexture* texture, SetUp setUp, const Vector& normal = Vector(0.0f, 0.0f, -1.0f)) {
    Square q = square(normal);
    renderer->clear(3, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f);
    plainStates();
    renderer->setTexture(0, texture);
    setUp();
    renderer->drawIndexedTriangles(q.vb, q.ib, 0, -1);
  }
  void drawTextured(BaseTexture* texture, const Vector& normal = Vector(0.0f, 0.0f, -1.0f)) {
    drawTextured(texture, [] {}, normal);
  }

  // Pixel (x, y) of the current target, without the alpha byte.
  uint32_t pixel(int x, int y) {
    IDirect3DDevice8* device = renderer->getDevice();
    IDirect3DSurface8* target = nullptr;
    device->GetRenderTarget(&target);
    uint32_t value = surfacePixel(target, x, y);
    target->Release();
    return value;
  }

  uint32_t surfacePixel(IDirect3DSurface8* surface, int x, int y) {
    IDirect3DDevice8* device = renderer->getDevice();
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    IDirect3DTexture8* copy = nullptr;
    uint32_t value = 0;
    if (SUCCEEDED(device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &copy))) {
      IDirect3DSurface8* level = nullptr;
      copy->GetSurfaceLevel(0, &level);
      device->CopyRects(surface, nullptr, 0, level, nullptr);
      D3DLOCKED_RECT locked{};
      level->LockRect(&locked, nullptr, D3DLOCK_READONLY);
      std::memcpy(&value, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
      level->UnlockRect();
      level->Release();
      copy->Release();
    }
    return value & 0x00FFFFFFu;
  }

  // A picture of four quadrants: red top left, green top right, blue bottom
  // left, white bottom right.
  static void paintQuadrants(Image& picture) {
    const int w = picture.getWidth(), h = picture.getHeight();
    picture.fillRect(0, 0, w / 2, h / 2, Color(1, 0, 0, 1));
    picture.fillRect(w / 2, 0, w - w / 2, h / 2, Color(0, 1, 0, 1));
    picture.fillRect(0, h / 2, w / 2, h - h / 2, Color(0, 0, 1, 1));
    picture.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Color(1, 1, 1, 1));
  }

  std::unique_ptr<Renderer> renderer;
  DebugCapture debug;
  // The device's answers refill the global format support; kept for the
  // tests that follow.
  bool savedSupport[textureFormatCount] = {};
};
