// Texture stages: every colour and alpha operation with its arguments, the
// cascade over two stages, unbound stages; textures, their formats, mip
// levels, address modes and filters.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "DeviceFixture.h"
#include "platform/d3d8/D3D8TestSeam.h"

namespace {

// Checks Direct3D 8 texture stages by drawing small shapes and comparing pixels with values worked
// out on the CPU. Most cases sit in tables: a test walks its table, sets the device up from a row,
// draws, and reads one pixel back. For the stage operations, argument and withModifiers rebuild
// the inputs, the row's lambda applies the formula, and to255 turns the result into a byte. The
// three colours here feed both the device and that model, so the two sides stay in step. Tests
// that vary stage or render states by row call resetTo first, so a row does not inherit the
// previous one's settings.
constexpr D3DCOLOR kTexel = 0x80C06020;    // a 0.50, r 0.75, g 0.38, b 0.13
constexpr D3DCOLOR kDiffuse = 0xC0408080;  // a 0.75, r 0.25, g 0.50, b 0.50
constexpr D3DCOLOR kFactor = 0x40FF2040;   // a 0.25, r 1.00, g 0.13, b 0.25

// Channel values lie in 0 to 1 after v4, and index 3 is alpha, which the lambdas in kOps rely on
// when they read c[3].
struct V4 {
  float c[4];  // r, g, b, a
};

// Unpacks the ARGB layout into r, g, b, a order. 0x80C06020 becomes about {0.753, 0.376, 0.125,
// 0.502}.
V4 v4(D3DCOLOR c) {
  return {{((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f, (c >> 24) / 255.0f}};
}

// One filled texture of `format` with every texel `colour` written as the
// format stores it.
IDirect3DTexture8* solidTexture(IDirect3DDevice8* device, UINT size, D3DCOLOR colour) {
  IDirect3DTexture8* texture = nullptr;
  // One level only, in the managed pool so that the texture can be locked and stays valid across a
  // device reset. The caller owns the returned reference.
  EXPECT_EQ(device->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (UINT y = 0; y < size; ++y) {
    // Rows are stepped by Pitch in bytes, which may be larger than size * 4, so the texels cannot
    // be filled as one flat array.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * static_cast<UINT>(locked.Pitch));
    for (UINT x = 0; x < size; ++x) row[x] = colour;
  }
  texture->UnlockRect(0);
  return texture;
}

// The op and arguments are given to the device as they stand, while the model evaluates expect on
// the same arguments. Both operation tests share these rows, so a formula has to hold for colour
// and, unless the alpha test skips the row, for alpha.
struct OpCase {
  const char* name;
  D3DTEXTUREOP op;
  DWORD arg1;
  DWORD arg2;
  // Receives arguments with their modifiers already applied, and a channel from 0 to 3. The result
  // may leave 0 to 1, because to255 clamps it.
  std::function<float(const V4& a1, const V4& a2, int ch)> expect;
};

// The mask strips modifier flags before the choice, so D3DTA_TEXTURE | D3DTA_COMPLEMENT still
// picks the texel. The default branch is right for stage 0 only, where nothing has run before and
// CURRENT equals the diffuse colour.
V4 argument(DWORD arg) {
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE: return v4(kTexel);
    case D3DTA_TFACTOR: return v4(kFactor);
    default: return v4(kDiffuse);  // DIFFUSE, and CURRENT at stage 0
  }
}

// Works on a copy and keeps the order complement first, then replicate, so with both flags the
// replicated value is the inverted alpha. Replicating kTexel alone gives 0.502 in each channel.
V4 withModifiers(V4 v, DWORD arg) {
  if (arg & D3DTA_COMPLEMENT) {
    for (float& c : v.c) c = 1.0f - c;
  }
  if (arg & D3DTA_ALPHAREPLICATE) v.c[0] = v.c[1] = v.c[2] = v.c[3];
  return v;
}

// The blend operations take their weight from a fixed source that need not be one of the two
// arguments, so the lambdas use these instead. BlendCurrentAlpha uses kDa because CURRENT is the
// diffuse colour at stage 0.
const float kTa = v4(kTexel).c[3], kDa = v4(kDiffuse).c[3], kFa = v4(kFactor).c[3];

// The formulas leave out saturation on purpose of to255. Subtract, for example, gives red 192 - 64
// = 128, while green 96 - 128 is negative and ends as 0; Modulate4x gives red 4 * 192 * 64 / 255,
// which rounds to 193.
const OpCase kOps[] = {
    {"SelectArg1Texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](auto& a, auto&, int c) { return a.c[c]; }},
    {"SelectArg2Diffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](auto&, auto& b, int c) { return b.c[c]; }},
    {"SelectFactor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, [](auto& a, auto&, int c) { return a.c[c]; }},
    {"Modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, [](auto& a, auto& b, int c) { return a.c[c] * b.c[c]; }},
    {"Modulate2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     [](auto& a, auto& b, int c) { return 2 * a.c[c] * b.c[c]; }},
    {"Modulate4x", D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     [](auto& a, auto& b, int c) { return 4 * a.c[c] * b.c[c]; }},
    {"Add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](auto& a, auto& b, int c) { return a.c[c] + b.c[c]; }},
    {"AddSigned", D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     [](auto& a, auto& b, int c) { return a.c[c] + b.c[c] - 0.5f; }},
    {"AddSigned2x", D3DTOP_ADDSIGNED2X, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     [](auto& a, auto& b, int c) { return 2 * (a.c[c] + b.c[c] - 0.5f); }},
    {"Subtract", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](auto& a, auto& b, int c) { return a.c[c] - b.c[c]; }},
    {"SubtractFactor", D3DTOP_SUBTRACT, D3DTA_DIFFUSE, D3DTA_TFACTOR,
     [](auto& a, auto& b, int c) { return a.c[c] - b.c[c]; }},
    {"AddSmooth", D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     [](auto& a, auto& b, int c) { return a.c[c] + b.c[c] * (1 - a.c[c]); }},
    {"BlendDiffuseAlpha", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR,
     [](auto& a, auto& b, int c) { return a.c[c] * kDa + b.c[c] * (1 - kDa); }},
    {"BlendTextureAlpha", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TFACTOR, D3DTA_DIFFUSE,
     [](auto& a, auto& b, int c) { return a.c[c] * kTa + b.c[c] * (1 - kTa); }},
    {"BlendFactorAlpha", D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     [](auto& a, auto& b, int c) { return a.c[c] * kFa + b.c[c] * (1 - kFa); }},
    {"BlendCurrentAlpha", D3DTOP_BLENDCURRENTALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR,
     [](auto& a, auto& b, int c) { return a.c[c] * kDa + b.c[c] * (1 - kDa); }},
    {"BlendTextureAlphaPm", D3DTOP_BLENDTEXTUREALPHAPM, D3DTA_TFACTOR, D3DTA_DIFFUSE,
     [](auto& a, auto& b, int c) { return a.c[c] + b.c[c] * (1 - kTa); }},
    {"ModulateAlphaAddColor", D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     [](auto& a, auto& b, int c) { return a.c[c] + a.c[3] * b.c[c]; }},
    {"ModulateColorAddAlpha", D3DTOP_MODULATECOLOR_ADDALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     [](auto& a, auto& b, int c) { return a.c[c] * b.c[c] + a.c[3]; }},
    {"ModulateInvAlphaAddColor", D3DTOP_MODULATEINVALPHA_ADDCOLOR, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     [](auto& a, auto& b, int c) { return (1 - a.c[3]) * b.c[c] + a.c[c]; }},
    {"ModulateInvColorAddAlpha", D3DTOP_MODULATEINVCOLOR_ADDALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     [](auto& a, auto& b, int c) { return (1 - a.c[c]) * b.c[c] + a.c[3]; }},
    {"DotProduct3", D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_TFACTOR,
     [](auto& a, auto& b, int) {
       // Each channel is recentred around zero before multiplying, and the channel index is
       // ignored because the one sum goes to r, g and b alike. For kTexel and kFactor the sum is
       // about 0.266, times 4 is 1.06, which clamps to 255.
       float d = 0;
       for (int k = 0; k < 3; ++k) d += (a.c[k] - 0.5f) * (b.c[k] - 0.5f);
       return 4 * d;
     }},
    {"ComplementTexture", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE,
     [](auto& a, auto&, int c) { return a.c[c]; }},
    {"AlphaReplicate", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE,
     [](auto& a, auto&, int c) { return a.c[c]; }},
};

// Clamping comes before scaling, as a stage result written to the target saturates. Halves round
// up, so 0.5 becomes 127.5 and then 128.
int to255(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

class StageOperationTest : public DeviceTest {
 protected:
  // Draws two pre-transformed triangles over pixels 0 to 15 in both directions, with the texture
  // spanning the quad once. The half-pixel offset puts the edges between Direct3D's pixel centres.
  // The vertices carry a single coordinate set, so a second sampling stage has to be pointed at
  // set 0.
  void drawTextured(D3DCOLOR diffuse) {
    const ScreenTexVertex v[6] = {{-0.5f, -0.5f, 0.5f, 1, diffuse, 0, 0}, {15.5f, -0.5f, 0.5f, 1, diffuse, 1, 0},
                                  {-0.5f, 15.5f, 0.5f, 1, diffuse, 0, 1}, {15.5f, -0.5f, 0.5f, 1, diffuse, 1, 0},
                                  {15.5f, 15.5f, 0.5f, 1, diffuse, 1, 1}, {-0.5f, 15.5f, 0.5f, 1, diffuse, 0, 1}};
    drawTriangles(kScreenTexFvf, sizeof(ScreenTexVertex), v, 6);
  }
};

TEST_F(StageOperationTest, ColourOperation) {
  for (const OpCase& c : kOps) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kOps));
    // The row sets only the states it tests; the rest has to come from this reset, or one row's
    // settings would carry into the next.
    resetTo(D3DFMT_X8R8G8B8);
    clear(0xFF000000);
    IDirect3DTexture8* texture = solidTexture(device(), 4, kTexel);
    device()->SetTexture(0, texture);
    device()->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
    device()->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    device()->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    device()->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    drawTextured(kDiffuse);
    // Rebuilds the inputs from the same flags the device was given, modifiers included, so a new
    // row needs no change here.
    const V4 a1 = withModifiers(argument(c.arg1), c.arg1), a2 = withModifiers(argument(c.arg2), c.arg2);
    // The formula runs once per colour channel. The tolerance of 2 leaves room for rounding in the
    // device's arithmetic.
    EXPECT_TRUE(near(pixelAt(8, 8), {to255(c.expect(a1, a2, 0)), to255(c.expect(a1, a2, 1)), to255(c.expect(a1, a2, 2)), -1}, 2))
        << c.name;
    // Unbinding first makes the device drop its reference, so the Release below gives up the last
    // one held by the test.
    device()->SetTexture(0, nullptr);
    texture->Release();
  }
}

// Alpha operations are read back through blending: the frame starts white
// and the result alpha scales the source (SRCALPHA, ZERO) of a white draw.
TEST_F(StageOperationTest, AlphaOperation) {
  for (const OpCase& c : kOps) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kOps));
    resetTo(D3DFMT_X8R8G8B8);
    // The comparison leans on the enum's order: the four modulate-and-add operations are numbered
    // in a row starting with this one.
    if (c.op == D3DTOP_DOTPRODUCT3 || c.op >= D3DTOP_MODULATEALPHA_ADDCOLOR) continue;  // colour-only operations
    clear(0xFF000000);
    IDirect3DTexture8* texture = solidTexture(device(), 4, kTexel);
    device()->SetTexture(0, texture);
    device()->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
    // Colour and alpha run separately: the colour path only passes the factor through, so the
    // operation under test affects nothing but alpha.
    device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device()->SetTextureStageState(0, D3DTSS_ALPHAOP, c.op);
    device()->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.arg1);
    device()->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.arg2);
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    // ZERO drops what was in the frame, leaving source colour times source alpha. With a white
    // source the pixel is the alpha itself: Modulate gives 0.502 * 0.753 = 0.378, read back as 96
    // in r, g and b.
    device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    // The factor's colour is white, its alpha stays kFactor's.
    device()->SetRenderState(D3DRS_TEXTUREFACTOR, (kFactor & 0xFF000000) | 0x00FFFFFF);
    drawTextured(kDiffuse);
    const V4 a1 = withModifiers(argument(c.arg1), c.arg1), a2 = withModifiers(argument(c.arg2), c.arg2);
    // Channel 3 selects alpha in the row's formula, and this one number is expected in all three
    // colour channels.
    const int expected = to255(c.expect(a1, a2, 3));
    EXPECT_TRUE(near(pixelAt(8, 8), {expected, expected, expected, -1}, 2)) << c.name;
    device()->SetTexture(0, nullptr);
    texture->Release();
  }
}


using TextureTest = StageOperationTest;

TEST_F(TextureTest, UntexturedDrawsShowTheirDiffuseColourUnderTheDefaultStages) {
  clear(0xFF000000);
  drawTextured(0xFF20A040);  // stage 0 MODULATE(TEXTURE, CURRENT), no texture
  // Tolerance 0, since the diffuse colour has to pass through without any scaling.
  EXPECT_TRUE(near(pixelAt(8, 8), {0x20, 0xA0, 0x40, -1}, 0));
}

TEST_F(TextureTest, AnUnboundStageReadingItsTextureEndsTheCascade) {
  clear(0xFF000000);
  // Stage 0 multiplies this grey by the white diffuse colour, so it hands 128 to stage 1.
  IDirect3DTexture8* texture = solidTexture(device(), 4, 0xFF808080);
  device()->SetTexture(0, texture);
  device()->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);  // stage 1 texture unbound
  device()->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device()->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  drawTextured(0xFFFFFFFF);
  // A missing texture read as white would push the sum to 255, so 128 shows that stage 1 added no
  // such value.
  EXPECT_TRUE(near(pixelAt(8, 8), {128, 128, 128, -1}, 1));
  // Stage 1 working on TFACTOR alone still runs without a texture.
  device()->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF202020);
  device()->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  drawTextured(0xFFFFFFFF);
  // Stage 0 still yields 128 and the factor adds 0x20 = 32, giving 160, which proves that stage 1
  // ran.
  EXPECT_TRUE(near(pixelAt(8, 8), {160, 160, 160, -1}, 1));
  device()->SetTexture(0, nullptr);
  texture->Release();
}

// Stages without a texture: an operation that reads the texture acts as
// disabled, for colour (the cascade ends) and for alpha (the current alpha
// passes on). Read back as colour x alpha over black (SRCALPHA, ZERO).
struct UntexturedCase {
  const char* name;
  DWORD stage;  // the stage under test; stage 0 before it selects (DIFFUSE, TFACTOR)
  // These six values are set on the tested stage unchanged, including the arguments that an
  // operation does not read.
  DWORD colorOp, colorArg1, colorArg2;
  DWORD alphaOp, alphaArg1, alphaArg2;
  D3DCOLOR colour;  // the expected colour (alpha taken from `alpha`)
  // The alpha expected to leave the last active stage. The test multiplies the colour by it, as
  // the blending does.
  float alpha;
};

// The two colours differ in their channels and in alpha, so the pixel tells which source a stage
// really passed on.
constexpr D3DCOLOR kUntexturedDiffuse = 0x80FF8040;  // a 0.50
constexpr D3DCOLOR kUntexturedFactor = 0x4040C0FF;   // a 0.25

// In LaterStageColourEndsTheCascade, stage 0 leaves the diffuse colour with the factor's alpha
// 0.25. Stage 1's colour operation needs the missing texture, so its alpha operation, which would
// select 0.50, is dropped too, and red reads 255 * 0.25 = 64. BLENDTEXTUREALPHA counts as reading
// the texture although neither of its arguments names it.
const UntexturedCase kUntexturedCases[] = {
    {"DefaultStages", 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT,
     kUntexturedDiffuse, 0.50f},
    {"AlphaSelectsTheMissingTexture", 0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT, D3DTOP_SELECTARG1,
     D3DTA_TEXTURE, D3DTA_CURRENT, kUntexturedFactor, 0.50f},
    {"AlphaModulatesTheMissingTexture", 0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT, D3DTOP_MODULATE,
     D3DTA_TEXTURE, D3DTA_TFACTOR, kUntexturedFactor, 0.50f},
    {"AlphaBlendsByTheMissingTexturesAlpha", 0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT,
     D3DTOP_BLENDTEXTUREALPHA, D3DTA_TFACTOR, D3DTA_DIFFUSE, kUntexturedFactor, 0.50f},
    {"AlphaOfTheFactorNeedsNoTexture", 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1,
     D3DTA_TFACTOR, D3DTA_CURRENT, kUntexturedDiffuse, 0.25f},
    {"LaterStageAlphaPassesTheCurrentAlphaOn", 1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT, D3DTOP_SELECTARG1,
     D3DTA_TEXTURE, D3DTA_CURRENT, kUntexturedDiffuse, 0.25f},
    {"LaterStageColourEndsTheCascade", 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1,
     D3DTA_DIFFUSE, D3DTA_CURRENT, kUntexturedDiffuse, 0.25f},
};

TEST_F(TextureTest, StagesWithoutATextureActAsDisabledForColourAndAlpha) {
  for (const UntexturedCase& c : kUntexturedCases) {
    SCOPED_TRACE(c.name);
    resetTo(D3DFMT_X8R8G8B8);
    clear(0xFF000000);
    device()->SetRenderState(D3DRS_TEXTUREFACTOR, kUntexturedFactor);
    // Stage 0 gives the diffuse colour but the factor's alpha. That keeps the current alpha, 0.25,
    // apart from the diffuse alpha, 0.50, so passing on the wrong one is caught.
    if (c.stage == 1) {
      device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
      device()->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      device()->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    }
    device()->SetTextureStageState(c.stage, D3DTSS_COLOROP, c.colorOp);
    device()->SetTextureStageState(c.stage, D3DTSS_COLORARG1, c.colorArg1);
    device()->SetTextureStageState(c.stage, D3DTSS_COLORARG2, c.colorArg2);
    device()->SetTextureStageState(c.stage, D3DTSS_ALPHAOP, c.alphaOp);
    device()->SetTextureStageState(c.stage, D3DTSS_ALPHAARG1, c.alphaArg1);
    device()->SetTextureStageState(c.stage, D3DTSS_ALPHAARG2, c.alphaArg2);
    // Blending makes alpha visible in the colour channels, so one pixel checks both halves of the
    // stage.
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    drawTextured(kUntexturedDiffuse);
    const V4 colour = v4(c.colour);
    // For DefaultStages red is 1.0 * 0.50, which to255 rounds to 128.
    EXPECT_TRUE(near(pixelAt(8, 8),
                     {to255(colour.c[0] * c.alpha), to255(colour.c[1] * c.alpha), to255(colour.c[2] * c.alpha), -1},
                     2));
  }
}

// Set-ups that draw alike build one program: what an operation does not
// read does not count.
struct SharedProgramCase {
  const char* name;
  // Both run on top of the base state set in programsFor. The second has to differ from the first
  // only in something that cannot change the picture.
  std::function<void(IDirect3DDevice8*)> first, second;
};

// A new row belongs here only if both set-ups draw the same under COLOROP SELECTARG1 with a
// texture bound and lighting off, since that is the base state.
const SharedProgramCase kSharedProgramCases[] = {
    {"ASecondArgumentSelectArg1DoesNotRead",
     [](IDirect3DDevice8* d) { d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE); },
     [](IDirect3DDevice8* d) { d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR); }},
    {"ArgumentsOfADisabledAlphaOperation",
     [](IDirect3DDevice8* d) {
       // With the operation disabled, its argument is not read, so TEXTURE here and DIFFUSE in the
       // second set-up must lead to one program.
       d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
       d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
     },
     [](IDirect3DDevice8* d) {
       d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
       d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
     }},
    {"CoordinatesOfAStageThatSamplesNothing",
     [](IDirect3DDevice8* d) {
       // Both arguments are moved off the texture, so the stage samples nothing. Generated
       // coordinates here and a coordinate transform in the second set-up then have no reader.
       d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
       d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
       d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
     },
     [](IDirect3DDevice8* d) {
       d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
       d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
       d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
     }},
    {"TheEyeVectorWithoutLightingOrReflections",
     [](IDirect3DDevice8* d) { d->SetRenderState(D3DRS_LOCALVIEWER, TRUE); },
     [](IDirect3DDevice8* d) { d->SetRenderState(D3DRS_LOCALVIEWER, FALSE); }},
    {"AnAlwaysPassingAlphaTest",
     [](IDirect3DDevice8* d) { d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE); },
     [](IDirect3DDevice8* d) {
       d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
       // ALWAYS lets each pixel through, so the enabled test has the same effect as the
       // switched-off one.
       d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
     }},
};

TEST_F(TextureTest, WhatNoCodeReadsDoesNotSplitThePrograms) {
  // Used across the resets in programsFor, which a managed-pool texture survives.
  IDirect3DTexture8* texture = solidTexture(device(), 4, 0xFF808080);
  // Returns how many programs one draw builds for a set-up. setUp runs after the base state, so it
  // may override it, as the ADD set-ups below do.
  auto programsFor = [&](const std::function<void(IDirect3DDevice8*)>& setUp) {
    resetTo(D3DFMT_X8R8G8B8);
    device()->SetTexture(0, texture);
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    setUp(device());
    // The statistic is a running total, so it is sampled just before the draw and only the
    // difference counts.
    const uint64_t before = d3d8GetStatistics().programsBuilt;
    drawTextured(0xFFFFFFFF);
    return d3d8GetStatistics().programsBuilt - before;
  };
  for (const SharedProgramCase& c : kSharedProgramCases) {
    SCOPED_TRACE(c.name);
    // The result is ignored because this call only makes sure the program exists; whether it had
    // to be built depends on earlier draws.
    programsFor(c.first);
    EXPECT_EQ(programsFor(c.first), 0u) << "the same set-up again";
    EXPECT_EQ(programsFor(c.second), 0u);
  }
  // An argument that is read makes a program of its own.
  programsFor([](IDirect3DDevice8* d) { d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD); });
  // ADD reads its second argument. The call before used the default one, so switching it to
  // TFACTOR has to cost exactly one more program, which shows that programs are not shared too
  // widely.
  EXPECT_EQ(programsFor([](IDirect3DDevice8* d) {
              d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
              d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
            }),
            1u);
  device()->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(TextureTest, TwoStagesCascadeThroughCurrent) {
  clear(0xFF000000);
  IDirect3DTexture8* first = solidTexture(device(), 4, 0xFF808080);
  IDirect3DTexture8* second = solidTexture(device(), 4, 0xFF4080FF);
  device()->SetTexture(0, first);
  device()->SetTexture(1, second);
  // Later stages are disabled by default, so stage 1 has to be switched on. Its arguments stay at
  // their defaults, TEXTURE and CURRENT.
  device()->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Stage 1 reads coordinate set 1 by default, but the vertices carry only set 0.
  device()->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  drawTextured(0xFFFFFFFF);
  // (0.5 x 1) x (0.25, 0.5, 1.0)
  EXPECT_TRUE(near(pixelAt(8, 8), {32, 64, 128, -1}, 2));
  device()->SetTexture(0, nullptr);
  device()->SetTexture(1, nullptr);
  first->Release();
  second->Release();
}

TEST_F(TextureTest, TexturesAreStoredTopRowFirst) {
  clear(0xFF000000);
  // Top row red, green; bottom row blue, white.
  IDirect3DTexture8* texture = texelTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  ASSERT_NE(texture, nullptr);
  device()->SetTexture(0, texture);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  drawTextured(0xFFFFFFFF);  // point sampled, 16 x 16 pixels
  // Each texel covers 8 x 8 pixels, so positions 2 and 13 fall well inside the first and second
  // texel of a row or column.
  EXPECT_TRUE(near(pixelAt(2, 2), {255, 0, 0, -1}, 0));
  EXPECT_TRUE(near(pixelAt(13, 2), {0, 255, 0, -1}, 0));
  EXPECT_TRUE(near(pixelAt(2, 13), {0, 0, 255, -1}, 0));
  EXPECT_TRUE(near(pixelAt(13, 13), {255, 255, 255, -1}, 0));
  device()->SetTexture(0, nullptr);
  texture->Release();
}

// The loading screen draws between a texture's creation and its filling: a
// write after a draw must reach that texture, not the one the draw bound.
TEST_F(TextureTest, AWriteAfterADrawReachesItsOwnTexture) {
  clear(0xFF000000);
  IDirect3DTexture8* drawn = solidTexture(device(), 4, 0xFF0000FF);
  IDirect3DTexture8* written = solidTexture(device(), 4, 0xFF00FF00);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Stays bound through the write below, so an upload that goes to the bound texture by mistake
  // turns this blue one red.
  device()->SetTexture(0, drawn);
  drawTextured(0xFFFFFFFF);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(written->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (UINT y = 0; y < 4; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * static_cast<UINT>(locked.Pitch));
    std::fill(row, row + 4, 0xFFFF0000u);
  }
  written->UnlockRect(0);
  // Drawn again before the binding changes; rebinding first would hide damage done to the texture
  // still on stage 0.
  drawTextured(0xFFFFFFFF);
  EXPECT_TRUE(near(pixelAt(8, 8), {0, 0, 255, -1}, 0)) << "the drawn texture kept its texels";
  device()->SetTexture(0, written);
  drawTextured(0xFFFFFFFF);
  EXPECT_TRUE(near(pixelAt(8, 8), {255, 0, 0, -1}, 0)) << "the written texture shows the write";
  device()->SetTexture(0, nullptr);
  drawn->Release();
  written->Release();
}

// The test fills a 4 x 4 texture with the stored pattern and compares what is drawn, which is
// colour times alpha.
struct FormatCase {
  D3DFORMAT format;
  UINT bytes;
  uint32_t stored;     // one texel as the format stores it
  Pixel expected;      // what sampling reads (alpha -1: not checked)
  int tolerance;
};

// Expected values widen each field to 8 bits and then scale by alpha. In R5G6B5 green 32 of 63
// gives 130 and blue 8 of 31 gives 66. In the A8R8G8B8 row alpha 0x80 halves 255, 128 and 64 to
// 128, 64 and 32.
const FormatCase kTextureFormatTestCases[] = {
        FormatCase{D3DFMT_A8R8G8B8, 4, 0x80FF8040, {128, 64, 32, -1}, 2},
        FormatCase{D3DFMT_X8R8G8B8, 4, 0x00FF8040, {255, 128, 64, -1}, 1},  // the X byte is not alpha
        FormatCase{D3DFMT_R8G8B8, 3, 0x00FF8040, {255, 128, 64, -1}, 1},
        FormatCase{D3DFMT_R5G6B5, 2, (31u << 11) | (32u << 5) | 8u, {255, 130, 66, -1}, 4},
        FormatCase{D3DFMT_X1R5G5B5, 2, (31u << 10) | (16u << 5) | 8u, {255, 132, 66, -1}, 4},
        FormatCase{D3DFMT_A1R5G5B5, 2, (31u << 10) | (16u << 5) | 8u, {0, 0, 0, -1}, 0},  // alpha bit clear
        FormatCase{D3DFMT_A1R5G5B5, 2, 0x8000u | (31u << 10), {255, 0, 0, -1}, 0},
        FormatCase{D3DFMT_A4R4G4B4, 2, 0xF0F0u, {0, 255, 0, -1}, 0}};

using TextureFormatTest = DeviceTest;

TEST_F(TextureFormatTest, SamplesTheStoredBits) {
  for (const FormatCase& c : kTextureFormatTestCases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kTextureFormatTestCases));
    resetTo(D3DFMT_X8R8G8B8);
    clear(0xFF000000);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device()->CreateTexture(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y) {
      // Copies only the low c.bytes bytes of the pattern, which relies on a little-endian machine.
      // For R8G8B8 the bytes go out as 0x40, 0x80, 0xFF, the blue, green, red order of that
      // format.
      for (int x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * c.bytes, &c.stored, c.bytes);
    }
    texture->UnlockRect(0);
    device()->SetTexture(0, texture);
    device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Takes alpha from the texture, so a format without alpha has to deliver full alpha here, or
    // its colour comes out too dark.
    device()->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // Alpha shows through blending over black: rgb x alpha.
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    const ScreenTexVertex v[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {31.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                  {-0.5f, 31.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
    drawTriangles(kScreenTexFvf, sizeof(ScreenTexVertex), v, 3);
    EXPECT_TRUE(near(pixelAt(4, 4), c.expected, c.tolerance));
    device()->SetTexture(0, nullptr);
    texture->Release();
  }
}


TEST_F(TextureTest, LevelsOfAFullChainAndTheirSurfaces) {
  IDirect3DTexture8* texture = nullptr;
  // A level count of 0 asks for the full chain. Sizes halve but do not go below 1, so 4 x 1 gives
  // 4 x 1, 2 x 1 and 1 x 1.
  ASSERT_EQ(device()->CreateTexture(4, 1, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 3u);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(2, &level), D3D_OK);
  D3DSURFACE_DESC desc;
  level->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 1u);
  EXPECT_EQ(desc.Height, 1u);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  // Level 3 is one past the end. The refused call has to leave `level` unchanged, because the
  // surface from the earlier call is released through it next.
  EXPECT_EQ(texture->GetSurfaceLevel(3, &level), D3DERR_INVALIDCALL);
  level->Release();
  texture->Release();
}

TEST_F(TextureTest, MipFilterChoosesTheSmallerLevel) {
  clear(0xFF000000);
  IDirect3DTexture8* texture = nullptr;
  // Passing 0 levels creates the chain down to 1 x 1, seven levels for 64 x 64, and the loop fills
  // each of them.
  ASSERT_EQ(device()->CreateTexture(64, 64, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked;
    texture->LockRect(level, &locked, nullptr, 0);
    // Only the top level is red, so the colour tells whether a smaller level was sampled, though
    // not which one.
    const uint32_t colour = level == 0 ? 0xFFFF0000 : 0xFF00FF00;
    for (UINT y = 0; y < desc.Height; ++y) {
      for (UINT x = 0; x < desc.Width; ++x) std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &colour, 4);
    }
    texture->UnlockRect(level);
  }
  device()->SetTexture(0, texture);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // 64 texels on 16 pixels: level 2 under a mip filter, level 0 without.
  drawTextured(0xFFFFFFFF);
  // The default mip filter is NONE, which keeps sampling on level 0 however much the texture
  // shrinks.
  EXPECT_TRUE(near(pixelAt(8, 8), {255, 0, 0, -1}, 0));
  // Four texels fall on each pixel along an axis, and log2(4) = 2 selects a green level.
  device()->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  drawTextured(0xFFFFFFFF);
  EXPECT_TRUE(near(pixelAt(8, 8), {0, 255, 0, -1}, 0));
  device()->SetTexture(0, nullptr);
  texture->Release();
}

struct AddressCase {
  D3DTEXTUREADDRESS mode;
  Pixel expected;  // at u = 1.25 on a texture red left, blue right
};

// WRAP turns 1.25 into 0.25, the left texel, and MIRROR folds it back to 0.75, the right one.
// CLAMP stops at the right edge, and BORDER returns the border colour.
const AddressCase kAddressModeTestCases[] = {AddressCase{D3DTADDRESS_WRAP, {255, 0, 0, -1}},
                                           AddressCase{D3DTADDRESS_MIRROR, {0, 0, 255, -1}},
                                           AddressCase{D3DTADDRESS_CLAMP, {0, 0, 255, -1}},
                                           AddressCase{D3DTADDRESS_BORDER, {0, 255, 0, -1}}};

using AddressModeTest = DeviceTest;

TEST_F(AddressModeTest, CoordinatesOutsideZeroToOne) {
  for (const AddressCase& c : kAddressModeTestCases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kAddressModeTestCases));
    resetTo(D3DFMT_X8R8G8B8);
    clear(0xFF000000);
    IDirect3DTexture8* texture = texelTexture(2, 1, {0xFFFF0000, 0xFF0000FF});
    ASSERT_NE(texture, nullptr);
    device()->SetTexture(0, texture);
    device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device()->SetTextureStageState(0, D3DTSS_ADDRESSU, c.mode);
    // Green occurs in neither texel, so it can only come from the border.
    device()->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFF00FF00);
    const float u = 1.25f;
    // All three vertices share one u, so the whole triangle samples the same column and the exact
    // pixel read does not matter.
    const ScreenTexVertex v[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, u, 0}, {31.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, u, 0},
                                  {-0.5f, 31.5f, 0.5f, 1, 0xFFFFFFFF, u, 1}};
    drawTriangles(kScreenTexFvf, sizeof(ScreenTexVertex), v, 3);
    EXPECT_TRUE(near(pixelAt(4, 4), c.expected, 0));
    device()->SetTexture(0, nullptr);
    texture->Release();
  }
}


TEST_F(TextureTest, LinearFilterBlendsNeighbouringTexels) {
  clear(0xFF000000);
  IDirect3DTexture8* texture = texelTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
  ASSERT_NE(texture, nullptr);
  device()->SetTexture(0, texture);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The one-row texture is spread over 32 pixels, so it is magnified and this filter applies
  // rather than the minifying one.
  device()->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device()->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  const float u = 0.5f;  // between both texel centres
  const ScreenTexVertex v[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, u, 0}, {31.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, u, 0},
                                {-0.5f, 31.5f, 0.5f, 1, 0xFFFFFFFF, u, 1}};
  drawTriangles(kScreenTexFvf, sizeof(ScreenTexVertex), v, 3);
  // The texel centres lie at u = 0.25 and 0.75, so 0.5 weighs black and white equally: 127.5, read
  // as about 128.
  EXPECT_TRUE(near(pixelAt(4, 4), {128, 128, 128, -1}, 2));
  device()->SetTexture(0, nullptr);
  texture->Release();
}

// Direct3D's pixel centres: a quad from -0.5 to W - 0.5 maps each texel
// exactly onto one pixel, even under linear filtering.
TEST_F(TextureTest, PixelCentresMapTexelsOneToOne) {
  clear(0xFF000000);
  std::vector<uint32_t> ramps;
  for (uint32_t y = 0; y < 8; ++y) {
    // Red encodes the column and green the row, at most 7 * 32 = 224. Neighbours differ by 32, so
    // a shift of half a texel would move a channel by 16, far beyond the tolerance of 1.
    for (uint32_t x = 0; x < 8; ++x) ramps.push_back(0xFF000000u | (x * 32) << 16 | (y * 32) << 8);
  }
  IDirect3DTexture8* texture = texelTexture(8, 8, ramps);
  ASSERT_NE(texture, nullptr);
  device()->SetTexture(0, texture);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device()->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device()->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  // The quad is 8 pixels wide for 8 texels, so pixel i samples u = (i + 0.5) / 8, the centre of
  // texel i.
  const ScreenTexVertex v[6] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {7.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                {-0.5f, 7.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1},  {7.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                {7.5f, 7.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1},   {-0.5f, 7.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
  drawTriangles(kScreenTexFvf, sizeof(ScreenTexVertex), v, 6);
  for (int y = 0; y < 8; ++y) {
    // ASSERT stops at the first wrong pixel, as one misplaced quad would otherwise report up to 64
    // failures.
    for (int x = 0; x < 8; ++x) ASSERT_TRUE(near(pixelAt(x, y), {x * 32, y * 32, 0, -1}, 1)) << x << "," << y;
  }
  device()->SetTexture(0, nullptr);
  texture->Release();
}

// Transformed vertices get Direct3D's pixel centres too: a full-target quad
// from -1 to 1 samples pixel i at u = i / width, the boundary between two
// texels, so linear filtering averages neighbours of a striped texture.
TEST_F(TextureTest, TransformedQuadsSampleAtDirect3DPixelCentres) {
  clear(0xFF000000);
  std::vector<uint32_t> stripes;
  // Neighbouring texels are opposites, so a sample at a texel centre gives 0 or 255 and only a
  // sample on a boundary gives grey.
  for (int x = 0; x < 64; ++x) stripes.push_back((x % 2) ? 0xFFFFFFFF : 0xFF000000);
  IDirect3DTexture8* texture = texelTexture(64, 1, stripes);
  ASSERT_NE(texture, nullptr);
  device()->SetTexture(0, texture);
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Culling is off so the winding of the two triangles does not matter.
  device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device()->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device()->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device()->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  struct V {
    float x, y, z, u, v;
  };
  // Positions go through the transforms, so y points up: y = 1 is the top edge and takes v = 0.
  const V v[6] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1},
                  {1, 1, 0.5f, 1, 0},  {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}};
  drawTriangles(D3DFVF_XYZ | D3DFVF_TEX1, sizeof(V), v, 6);
  // Pixel 32, for example, samples u = 32 / 64, between texels 31 and 32, and averages to about
  // 128. Pixel 0 is left out because clamping at the left edge leaves it no second neighbour, so
  // it would read black.
  for (int x : {1, 2, 31, 32, 62}) EXPECT_TRUE(near(pixelAt(x, 10), {128, 128, 128, -1}, 3)) << x;
  // The quad still covers the whole target.
  EXPECT_NE(pixelAt(63, 63).r, 0);
  device()->SetTexture(0, nullptr);
  texture->Release();
}

// The texture-format table's colour and bump formats keep every stored bit
// through a lock, unlock and a second lock (X bytes and bits included);
// the luminance bump formats included.
TEST_F(TextureTest, LockedBitsSurviveForEveryTableFormat) {
  // One format with its texel size in bytes and whether creating a texture in it has to succeed.
  struct Row {
    D3DFORMAT format;
    UINT bytes;
    bool supported;
  };
  const Row rows[] = {{D3DFMT_X1R5G5B5, 2, true},  {D3DFMT_A1R5G5B5, 2, true}, {D3DFMT_R5G6B5, 2, true},
                      {D3DFMT_R8G8B8, 3, true},    {D3DFMT_X8R8G8B8, 4, true}, {D3DFMT_A8R8G8B8, 4, true},
                      {D3DFMT_V8U8, 2, true},      {D3DFMT_L6V5U5, 2, true},   {D3DFMT_V16U16, 4, true},
                      {D3DFMT_X8L8V8U8, 4, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "format " << row.format);
    IDirect3DTexture8* texture = nullptr;
    // The result is kept so that the check works both ways: a format marked unsupported has to
    // fail, and is then skipped because there is no texture to lock.
    const HRESULT created = device()->CreateTexture(3, 2, 1, 0, row.format, D3DPOOL_MANAGED, &texture);
    ASSERT_EQ(SUCCEEDED(created), row.supported);
    if (!row.supported) continue;
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // A width of 3 makes an R8G8B8 row 9 bytes long, so Pitch may be larger than the texels need.
    // Only the texel bytes are written and compared, not the padding.
    ASSERT_GE(static_cast<UINT>(locked.Pitch), 3 * row.bytes);
    for (UINT y = 0; y < 2; ++y) {
      // The pattern varies by byte and by row, so shifted bytes or swapped rows are noticed: row 0
      // starts with 0xA5 and row 1 with 0xA5 ^ 7 = 0xA2.
      for (UINT b = 0; b < 3 * row.bytes; ++b) static_cast<uint8_t*>(locked.pBits)[y * locked.Pitch + b] = static_cast<uint8_t>(0xA5 ^ (b + 7 * y));
    }
    texture->UnlockRect(0);
    // The second lock comes after an unlock, so the bytes have to survive whatever conversion the
    // unlock does for the format.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < 2; ++y) {
      for (UINT b = 0; b < 3 * row.bytes; ++b) {
        ASSERT_EQ(static_cast<uint8_t*>(locked.pBits)[y * locked.Pitch + b], static_cast<uint8_t>(0xA5 ^ (b + 7 * y)));
      }
    }
    texture->UnlockRect(0);
    texture->Release();
  }
}
