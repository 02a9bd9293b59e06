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
#include "rendering/BaseTexture.h"
#include "rendering/RenderStateIds.h"
#include "rendering/RenderTarget.h"
#include "rendering/Renderer.h"
#include "rendering/TextureFormat.h"
#include "rendering/TextureStages.h"
#include "support/DebugCapture.h"
#include "support/DevicePixels.h"
#include "support/HeadlessRenderer.h"

class TextureDeviceTest : public ::testing::Test {
 public:
  static constexpr int size = 64;

 protected:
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
    TextureFormat format = thirtyTwoBitFormat();
    if (sixteenBits) format.set16Bit();
    renderer = startHeadlessRenderer(size, format);
    ASSERT_NE(renderer, nullptr) << "no hidden window or Direct3D interface";
    ASSERT_NE(renderer->getDevice(), nullptr);
  }

  // A square at depth 10 covering the whole view (x and y from -10 to 10),
  // texture coordinates (0, 0) top left to (1, 1) bottom right, every
  // vertex with the same normal.
  using Square = DeviceQuad;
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
    return makeDeviceQuad(*renderer, corners, format);
  }

  // Unlit, unculled, no depth test, point sampling on stage 0.
  void plainStates() {
    renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullNone);
    renderer->setRenderState(RenderStateId::lighting, 0);
    renderer->setRenderState(RenderStateId::zWrite, 0);
    renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareAlways);
    renderer->setTextureState(0, TextureStateId::magFilter, TextureStateValue::filterPoint);
    renderer->setTextureState(0, TextureStateId::minFilter, TextureStateValue::filterPoint);
    renderer->setTextureState(0, TextureStateId::mipFilter, TextureStateValue::filterNone);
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
    return readSurfacePixel(renderer->getDevice(), surface, x, y);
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
