// Render-target textures with their own depth surface, SetRenderTarget and
// the viewport it resets, CopyRects into memory and into textures, and
// 16-bit back buffers that really quantise.
#include <cstring>

#include "DeviceFixture.h"

namespace {

// Exercises rendering into textures on a Direct3D 8 device and checks the outcome pixel by pixel.
// makeTarget builds a colour texture, its top surface and a matching depth surface; a test binds
// them, draws, and then reads the surface back or samples the texture on the back buffer. Before a
// test draws on the back buffer again it binds backBuffer and backDepth, because SetRenderTarget
// replaces both surfaces and the viewport. The three references in a Target are given back by
// release(). The 16-bit test works on the back buffer alone and compares raw stored bits.
struct Target {
  IDirect3DTexture8* texture = nullptr;
  IDirect3DSurface8* colour = nullptr;
  IDirect3DSurface8* depth = nullptr;
};

// The caller owns the three references and hands them back through release(). Creation is checked
// with EXPECT because GoogleTest's ASSERT macros need a function that returns void.
Target makeTarget(IDirect3DDevice8* device, UINT size, D3DFORMAT format = D3DFMT_X8R8G8B8) {
  Target t;
  EXPECT_EQ(device->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &t.texture), D3D_OK);
  t.texture->GetSurfaceLevel(0, &t.colour);
  EXPECT_EQ(device->CreateDepthStencilSurface(size, size, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &t.depth), D3D_OK);
  return t;
}

// Gives back one reference per pointer but leaves the pointers set, so call it once and do not use
// the Target afterwards.
void release(Target& t) {
  t.depth->Release();
  t.colour->Release();
  t.texture->Release();
}

}  // namespace

using TargetTest = BackBufferKeepingTest;

TEST_F(TargetTest, SetRenderTargetResetsTheViewportToTheTarget) {
  Target t = makeTarget(device(), 32);
  // Differs from the expected reset in each field (X 4 against 0, width 8 against 32, MaxZ 0.5
  // against 1), so a field left alone by SetRenderTarget shows up.
  const D3DVIEWPORT8 small{4, 4, 8, 8, 0.25f, 0.5f};
  device()->SetViewport(&small);
  ASSERT_EQ(device()->SetRenderTarget(t.colour, t.depth), D3D_OK);
  D3DVIEWPORT8 vp;
  device()->GetViewport(&vp);
  EXPECT_EQ(vp.X, 0u);
  EXPECT_EQ(vp.Y, 0u);
  EXPECT_EQ(vp.Width, 32u);
  EXPECT_EQ(vp.Height, 32u);
  EXPECT_EQ(vp.MinZ, 0.0f);
  EXPECT_EQ(vp.MaxZ, 1.0f);
  IDirect3DSurface8* current = nullptr;
  device()->GetRenderTarget(&current);
  EXPECT_EQ(current, t.colour);
  // GetRenderTarget hands out a new reference, which has to be dropped here.
  current->Release();
  device()->SetRenderTarget(backBuffer, backDepth);
  device()->GetViewport(&vp);
  EXPECT_EQ(vp.Width, kTargetSize);
  release(t);
}

TEST_F(TargetTest, RenderedTexturesSampleTheSameWayUp) {
  Target t = makeTarget(device(), 32);
  ASSERT_EQ(device()->SetRenderTarget(t.colour, t.depth), D3D_OK);
  clear(0xFF000000);
  // Covers rows 0 to 15 of 32, so row 4 turns red and row 28 keeps the black clear.
  drawRect(0, 0, 32, 16, 0.5f, 0xFFFF0000);  // top half red
  // Read back the target itself: the top row first.
  EXPECT_TRUE(near(pixelAt(4, 4, t.colour), {255, 0, 0, -1}, 0));
  EXPECT_TRUE(near(pixelAt(4, 28, t.colour), {0, 0, 0, -1}, 0));
  // Sample it onto the back buffer: still red on top.
  device()->SetRenderTarget(backBuffer, backDepth);
  // Blue is neither of the expected colours, so a draw that fails to cover the pixels cannot pass.
  clear(0xFF0000FF);
  device()->SetTexture(0, t.texture);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Stretches 32 texels over 64 pixels. Row 10 samples texel row 5, in the red half, and row 54
  // samples row 27, in the black half.
  const ScreenTexVertex v[6] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {63.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                {-0.5f, 63.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {63.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                {63.5f, 63.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1}, {-0.5f, 63.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
  drawTriangles(kScreenTexFvf, sizeof(ScreenTexVertex), v, 6);
  EXPECT_TRUE(near(pixelAt(10, 10), {255, 0, 0, -1}, 0));
  EXPECT_TRUE(near(pixelAt(10, 54), {0, 0, 0, -1}, 0));
  // A bound texture is referenced by the device, so it is unbound before the test drops its own
  // references.
  device()->SetTexture(0, nullptr);
  release(t);
}

TEST_F(TargetTest, ATargetsTextureLeavesEveryStageWhenItBecomesTheTarget) {
  Target t = makeTarget(device(), 16);
  IDirect3DTexture8* other = texelTexture(1, 1, {0xFF00FF00});
  ASSERT_NE(other, nullptr);
  device()->SetTexture(0, t.texture);
  // Stage 1 holds an unrelated texture to prove that only the bindings of the new target are
  // removed.
  device()->SetTexture(1, other);
  device()->SetTexture(3, t.texture);
  ASSERT_EQ(device()->SetRenderTarget(t.colour, t.depth), D3D_OK);
  for (DWORD stage : {0u, 1u, 3u}) {
    IDirect3DBaseTexture8* bound = nullptr;
    device()->GetTexture(stage, &bound);
    EXPECT_EQ(bound, stage == 1 ? static_cast<IDirect3DBaseTexture8*>(other) : nullptr) << stage;
    if (bound != nullptr) bound->Release();
  }
  // Back on the back buffer, the target's picture is sampled again.
  clear(0xFF0000FF);
  device()->SetRenderTarget(backBuffer, backDepth);
  // The target was cleared to blue and the back buffer is now black, so blue at (4, 4) can only
  // come from sampling the texture.
  clear(0xFF000000);
  device()->SetTexture(0, t.texture);
  device()->SetTexture(1, nullptr);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  const ScreenTexVertex v[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {31.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                {-0.5f, 31.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
  drawTriangles(kScreenTexFvf, sizeof(ScreenTexVertex), v, 3);
  EXPECT_TRUE(near(pixelAt(4, 4), {0, 0, 255, 255}, 0));
  device()->SetTexture(0, nullptr);
  other->Release();
  release(t);
}

TEST_F(TargetTest, TargetsWithoutDepthDrawWithoutDepthTest) {
  Target t = makeTarget(device(), 16);
  device()->SetRenderTarget(t.colour, nullptr);
  // Asks for the colour clear alone, since Direct3D refuses a depth clear while no depth surface
  // is bound.
  device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  drawRect(0, 0, 16, 16, 0.9f, 0xFFFF0000);
  drawRect(0, 0, 16, 16, 0.95f, 0xFF00FF00);  // would fail LESSEQUAL against a depth buffer
  EXPECT_TRUE(near(pixelAt(8, 8, t.colour), {0, 255, 0, -1}, 0));
  release(t);
}

TEST_F(TargetTest, CopyRectsCopiesATargetIntoADefaultTexture) {
  Target t = makeTarget(device(), 16);
  device()->SetRenderTarget(t.colour, t.depth);
  clear(0xFF204060);
  device()->SetRenderTarget(backBuffer, backDepth);
  IDirect3DTexture8* copy = nullptr;
  ASSERT_EQ(device()->CreateTexture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &copy), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  copy->GetSurfaceLevel(0, &level);
  // A null rectangle list with a count of 0 copies the whole surface.
  ASSERT_EQ(device()->CopyRects(t.colour, nullptr, 0, level, nullptr), D3D_OK);
  clear(0xFF000000);
  device()->SetTexture(0, copy);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  const ScreenTexVertex v[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {31.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                {-0.5f, 31.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
  drawTriangles(kScreenTexFvf, sizeof(ScreenTexVertex), v, 3);
  EXPECT_TRUE(near(pixelAt(4, 4), {0x20, 0x40, 0x60, -1}, 0));
  device()->SetTexture(0, nullptr);
  level->Release();
  copy->Release();
  release(t);
}

TEST_F(TargetTest, CopyRectsRefusesMismatchedFormats) {
  IDirect3DTexture8* copy = nullptr;
  ASSERT_EQ(device()->CreateTexture(64, 64, 1, 0, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &copy), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  copy->GetSurfaceLevel(0, &level);
  // CopyRects does not convert between formats, so a copy into R5G6B5 from a back buffer of
  // another format has to fail.
  EXPECT_EQ(device()->CopyRects(backBuffer, nullptr, 0, level, nullptr), D3DERR_INVALIDCALL);
  level->Release();
  copy->Release();
}

TEST_F(TargetTest, DefaultPoolTexturesCannotBeLocked) {
  Target t = makeTarget(device(), 16);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(t.texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  release(t);
}

struct QuantiseCase {
  D3DFORMAT format;
  D3DCOLOR drawn;
  uint32_t stored;  // 16-bit pattern read back from memory
};

// For green in A1R5G5B5, the alpha bit gives 0x8000 and five full green bits give 31 << 5 =
// 0x03E0, together 0x83E0.
const QuantiseCase kSixteenBitTestCases[] = {QuantiseCase{D3DFMT_R5G6B5, 0xFFFFFFFF, 0xFFFF},
                                           QuantiseCase{D3DFMT_R5G6B5, 0xFF0000FF, 0x001F},
                                           QuantiseCase{D3DFMT_R5G6B5, 0xFF00FF00, 0x07E0},
                                           QuantiseCase{D3DFMT_X1R5G5B5, 0xFFFF0000, 0x7C00},
                                           QuantiseCase{D3DFMT_A1R5G5B5, 0xFF00FF00, 0x83E0}};

using SixteenBitTest = DeviceTest;

// A 16-bit back buffer keeps only the top bits of each channel.
TEST_F(SixteenBitTest, BackBufferQuantisesToItsFormat) {
  for (const QuantiseCase& c : kSixteenBitTestCases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kSixteenBitTestCases));
    // Passing through the 32-bit format means each case enters its own format by a change, even
    // where neighbouring rows share R5G6B5.
    resetTo(D3DFMT_X8R8G8B8);
    resetTo(c.format);
    clear(0xFF000000);
    drawRect(0, 0, 8, 8, 0.5f, c.drawn);
    IDirect3DSurface8* target = nullptr;
    device()->GetRenderTarget(&target);
    IDirect3DTexture8* copy = nullptr;
    // Uses the back buffer's format because CopyRects needs equal formats, and system memory so
    // the copy can be locked.
    ASSERT_EQ(device()->CreateTexture(kTargetSize, kTargetSize, 1, 0, c.format, D3DPOOL_SYSTEMMEM, &copy), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    copy->GetSurfaceLevel(0, &level);
    ASSERT_EQ(device()->CopyRects(target, nullptr, 0, level, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    level->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    uint16_t value;
    // Four rows down and four 2-byte pixels along is pixel (4, 4), inside the 8 x 8 rectangle.
    std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + 4 * locked.Pitch + 4 * 2, 2);
    level->UnlockRect();
    // The X bit of X1R5G5B5 holds whatever GL stores: compare colour bits.
    const uint32_t colourBits = c.format == D3DFMT_R5G6B5 ? 0xFFFF : 0x7FFF;
    // The 0x7FFF mask drops the alpha bit of A1R5G5B5 as well, so 0x83E0 is compared as 0x03E0.
    EXPECT_EQ(value & colourBits, c.stored & colourBits);
    level->Release();
    copy->Release();
    target->Release();
  }
}

