// Clear with Direct3D's semantics, and the row order of read-back.
#include "DeviceFixture.h"

using ClearTest = DeviceTest;

TEST_F(ClearTest, ClearsTheWholeTargetToTheColour) {
  clear(0xFF336699);
  EXPECT_TRUE(near(pixelAt(0, 0), {0x33, 0x66, 0x99, 255}, 0));
  EXPECT_TRUE(near(pixelAt(63, 63), {0x33, 0x66, 0x99, 255}, 0));
}

// The viewport covers columns 8 to 23 and rows 4 to 11, since 8 + 16 = 24 and 4 + 8 = 12 are the
// first column and row past it. Two probes sit on opposite inner corners, and four sit one pixel
// beyond an edge.
TEST_F(ClearTest, ClearsOnlyTheViewportAndIgnoresWriteMasks) {
  clear(0xFF000000);
  const D3DVIEWPORT8 vp{8, 4, 16, 8, 0.0f, 1.0f};
  ASSERT_EQ(device()->SetViewport(&vp), D3D_OK);
  // Direct3D's Clear is not gated by the write states.
  device()->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  device()->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  EXPECT_TRUE(near(pixelAt(8, 4), {255, 255, 255, 255}, 0));
  EXPECT_TRUE(near(pixelAt(23, 11), {255, 255, 255, 255}, 0));
  EXPECT_TRUE(near(pixelAt(7, 4), {0, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(24, 4), {0, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(8, 3), {0, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(8, 12), {0, 0, 0, 255}, 0));
}

TEST_F(ClearTest, RectanglesAreClippedToTheViewport) {
  clear(0xFF000000);
  // The second rectangle runs past the 64 x 64 target, so it fills pixels 60 to 63. Right and
  // bottom are exclusive, which is why (4, 4) stays black.
  const D3DRECT rects[2] = {{0, 0, 4, 4}, {60, 60, 80, 80}};
  device()->Clear(2, rects, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  EXPECT_TRUE(near(pixelAt(3, 3), {0, 255, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(4, 4), {0, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(63, 63), {0, 255, 0, 255}, 0));
}

TEST_F(ClearTest, ReadBackStoresTheTopRowFirst) {
  clear(0xFF000000);
  const D3DRECT top{0, 0, 64, 1};
  device()->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  const auto pixels = readSurface();
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFF0000u);
  // Index 63 * 64 = 4032 is the first pixel of the bottom row. The mask drops the top byte, so
  // colour alone is compared.
  EXPECT_EQ(pixels[63 * 64] & 0xFFFFFF, 0x000000u);
}

TEST_F(ClearTest, DepthAndStencilNeedADepthSurface) {
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(device()->GetDepthStencilSurface(&depth), D3D_OK);
  IDirect3DSurface8* colour = nullptr;
  device()->GetRenderTarget(&colour);
  // Both surfaces are still referenced here, so the pair can be bound again after the depth
  // surface is detached.
  ASSERT_EQ(device()->SetRenderTarget(colour, nullptr), D3D_OK);
  EXPECT_EQ(device()->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device()->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  device()->SetRenderTarget(colour, depth);
  colour->Release();
  depth->Release();
}

TEST_F(ClearTest, StencilClearNeedsAStencilFormat) {
  resetTo(D3DFMT_X8R8G8B8, D3DFMT_D16);
  EXPECT_EQ(device()->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 128), D3DERR_INVALIDCALL);
  // D16 has no stencil bits, yet a depth-only clear may carry a stencil value of 128.
  EXPECT_EQ(device()->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 128), D3D_OK);
}
