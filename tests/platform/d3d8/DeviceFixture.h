#pragma once
// One hidden SDL window and one device for the whole test executable; each
// test starts from a Reset device (Direct3D's default states) of 64 x 64
// X8R8G8B8 with a D24S8 depth-stencil, and reads pixels back through a
// system-memory copy as the program does for screenshots.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/d3d8.h"

constexpr UINT kTargetSize = 64;

struct Pixel {
  int r, g, b, a;
};

class DeviceTest : public ::testing::Test {
 public:
  // Presentation parameters of the shared device (back buffer of `format`).
  static D3DPRESENT_PARAMETERS parameters(D3DFORMAT format = D3DFMT_X8R8G8B8, D3DFORMAT depth = D3DFMT_D24S8);

 protected:
  void SetUp() override;
  void TearDown() override;

  static IDirect3D8* direct3D();
  static IDirect3DDevice8* device();
  static HWND window();
  void resetTo(D3DFORMAT format, D3DFORMAT depth = D3DFMT_D24S8);

  // Read-back of a colour surface (the current render target by default)
  // as 0xAARRGGBB-style channels, row 0 at the top.
  std::vector<uint32_t> readSurface(IDirect3DSurface8* surface = nullptr);
  Pixel pixelAt(int x, int y, IDirect3DSurface8* surface = nullptr);

  // Draws a pretransformed rectangle (pixel coordinates, depth z) of one
  // diffuse colour, inside BeginScene/EndScene.
  void drawRect(float x0, float y0, float x1, float y1, float z, D3DCOLOR colour);
  // Draws vertices of `fvf` as a triangle list from a fresh vertex buffer.
  void drawTriangles(DWORD fvf, UINT stride, const void* vertices, UINT vertexCount);
  void drawPrimitives(D3DPRIMITIVETYPE type, DWORD fvf, UINT stride, const void* vertices, UINT vertexCount,
                      UINT primitiveCount);
  void clear(D3DCOLOR colour, float z = 1.0f, DWORD stencil = 0);
  // A managed X8R8G8B8 texture of one level holding `texels` row by row,
  // top row first; null, with the failure reported, when it cannot be made.
  IDirect3DTexture8* texelTexture(UINT width, UINT height, const std::vector<uint32_t>& texels);
};

// A device test that draws into targets of its own: the back buffer and its
// depth surface are put back as the shared device's targets afterwards.
class BackBufferKeepingTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    device()->GetRenderTarget(&backBuffer);
    device()->GetDepthStencilSurface(&backDepth);
  }
  void TearDown() override {
    device()->SetRenderTarget(backBuffer, backDepth);
    backBuffer->Release();
    backDepth->Release();
    DeviceTest::TearDown();
  }
  IDirect3DSurface8* backBuffer = nullptr;
  IDirect3DSurface8* backDepth = nullptr;
};

// Expects a channel within `tolerance` of `expected` (0-255).
::testing::AssertionResult near(const Pixel& actual, const Pixel& expected, int tolerance);

D3DMATRIX identityMatrix();
D3DMATRIX translationMatrix(float x, float y, float z);
D3DMATRIX scalingMatrix(float x, float y, float z);
// Left-handed perspective, vertical field of view, as D3DX builds it.
D3DMATRIX perspectiveMatrix(float fovY, float aspect, float zn, float zf);
DWORD floatBits(float value);

struct ScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

struct ScreenTexVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v;
};
constexpr DWORD kScreenTexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
