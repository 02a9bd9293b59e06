// Output merger: blending with every factor and operation, alpha test,
// colour write mask, stencil operations.
#include <algorithm>
#include <cmath>

#include "DeviceFixture.h"

namespace {

// Each of r, g and b has its own value in both colours, so a swapped channel shows up as a wrong
// result. The red values sum to 0x40 + 0xC0 = 256, one past the 8-bit range, so adding them also
// exercises saturation.
constexpr D3DCOLOR kDestination = 0x80402010;  // r 0x40, g 0x20, b 0x10, a 0x80 (X8: alpha reads 1)
constexpr D3DCOLOR kSource = 0x60C08040;       // r 0xC0, g 0x80, b 0x40, a 0x60

struct Rgba {
  float r, g, b, a;
};

// Unpacks A8R8G8B8 into fractions of 255. The top byte needs no mask because D3DCOLOR is unsigned
// and the shift fills with zeros.
Rgba rgbaOf(D3DCOLOR c) {
  return {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f, (c >> 24) / 255.0f};
}

// Direct3D's factor for one channel (`channel` 0-2) of source s, destination d.
float factor(D3DBLEND blend, const Rgba& s, const Rgba& d, int channel) {
  const float sc = channel == 0 ? s.r : channel == 1 ? s.g : s.b;
  const float dc = channel == 0 ? d.r : channel == 1 ? d.g : d.b;
  switch (blend) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 1;
    case D3DBLEND_SRCCOLOR: return sc;
    case D3DBLEND_INVSRCCOLOR: return 1 - sc;
    case D3DBLEND_SRCALPHA: return s.a;
    case D3DBLEND_INVSRCALPHA: return 1 - s.a;
    case D3DBLEND_DESTALPHA: return d.a;
    case D3DBLEND_INVDESTALPHA: return 1 - d.a;
    case D3DBLEND_DESTCOLOR: return dc;
    case D3DBLEND_INVDESTCOLOR: return 1 - dc;
    // This factor is the same for all three colour channels. With a destination alpha of 1 it
    // becomes min(s.a, 0) = 0, so the source adds nothing.
    case D3DBLEND_SRCALPHASAT: return std::min(s.a, 1 - d.a);
    // The BOTH... modes also end here and would yield 0, so the caller must replace them with a
    // plain factor pair first.
    default: return 0;
  }
}

struct BlendCase {
  D3DBLEND source;
  D3DBLEND destination;
  D3DBLENDOP op;
};

}  // namespace

// A failing case is reported by its position in this table, so inserting an entry renumbers those
// after it. In the two BOTH... entries the destination factor ONE is a dummy: the source mode
// dictates both factors.
const BlendCase kBlendFactorTestCases[] = {BlendCase{D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT},
                      BlendCase{D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT},
                      BlendCase{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_ONE, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_SRCALPHASAT, D3DBLEND_ONE, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},
                      BlendCase{D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MIN},
                      BlendCase{D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX}};

using BlendFactorTest = DeviceTest;

// Draws one blended rectangle per case and compares a pixel with the same equation worked out on
// the CPU. For SRCALPHA/INVSRCALPHA, red is 192 * 96/255 + 64 * 159/255, about 112.
TEST_F(BlendFactorTest, BlendsAsDirect3DDefines) {
  for (const BlendCase& c : kBlendFactorTestCases) {
    // The index comes from the element's address, so the loop variable must remain a reference
    // into the table; a copy would make this subtraction meaningless.
    SCOPED_TRACE(testing::Message() << "case " << (&c - kBlendFactorTestCases));
    resetTo(D3DFMT_X8R8G8B8);
    clear(kDestination);
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device()->SetRenderState(D3DRS_SRCBLEND, c.source);
    device()->SetRenderState(D3DRS_DESTBLEND, c.destination);
    device()->SetRenderState(D3DRS_BLENDOP, c.op);
    drawRect(0, 0, 8, 8, 0.5f, kSource);
    const Rgba s = rgbaOf(kSource);
    Rgba d = rgbaOf(kDestination);
    d.a = 1.0f;  // X8R8G8B8: the destination alpha reads as one
    D3DBLEND sf = c.source, df = c.destination;
    // Expands the combined modes into the pair they stand for, overriding the destination factor
    // given in the case. The device still receives the unexpanded values.
    if (sf == D3DBLEND_BOTHSRCALPHA) {
      sf = D3DBLEND_SRCALPHA;
      df = D3DBLEND_INVSRCALPHA;
    } else if (sf == D3DBLEND_BOTHINVSRCALPHA) {
      sf = D3DBLEND_INVSRCALPHA;
      df = D3DBLEND_SRCALPHA;
    }
    int expected[3];
    for (int ch = 0; ch < 3; ++ch) {
      const float sc = ch == 0 ? s.r : ch == 1 ? s.g : s.b, dc = ch == 0 ? d.r : ch == 1 ? d.g : d.b;
      const float a = sc * factor(sf, s, d, ch), b = dc * factor(df, s, d, ch);
      float v = 0;
      switch (c.op) {
        case D3DBLENDOP_ADD: v = a + b; break;
        case D3DBLENDOP_SUBTRACT: v = a - b; break;
        case D3DBLENDOP_REVSUBTRACT: v = b - a; break;
        // MIN and MAX compare the raw colours and ignore the blend factors, hence sc and dc here
        // instead of a and b.
        case D3DBLENDOP_MIN: v = std::min(sc, dc); break;
        case D3DBLENDOP_MAX: v = std::max(sc, dc); break;
      }
      // Clamping comes before the conversion to a byte. ONE/ONE ADD gives red 256, held at 255,
      // while REVSUBTRACT gives 64 - 192, held at 0.
      expected[ch] = static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }
    // The tolerance of 2 leaves room for rounding differences between the device's blending and
    // this float calculation.
    EXPECT_TRUE(near(pixelAt(4, 4), {expected[0], expected[1], expected[2], -1}, 2));
  }
}


using OutputTest = DeviceTest;

// Sets additive factors but never enables blending, so the source must replace the destination
// exactly. If the factors did take effect, the pixel would be 255, 160, 80.
TEST_F(OutputTest, FactorsWithoutBlendEnableHaveNoEffect) {
  clear(kDestination);
  device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  drawRect(0, 0, 8, 8, 0.5f, kSource);
  EXPECT_TRUE(near(pixelAt(4, 4), {0xC0, 0x80, 0x40, -1}, 0));
}

// White over black makes each channel show whether it was written: 255 if it was, 0 if the mask
// held it back.
TEST_F(OutputTest, ColourWriteMaskKeepsMaskedChannels) {
  clear(0xFF000000);
  device()->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN);
  drawRect(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
  EXPECT_TRUE(near(pixelAt(4, 4), {0, 255, 0, -1}, 0));
}

struct AlphaCase {
  D3DCMPFUNC func;
  DWORD reference;
  bool drawn;
};

// The drawn alpha is 0x60 = 96, so references 96 and 95 sit on the boundary: 96 > 96 rejects the
// pixel and 96 > 95 keeps it. An inexact conversion of the alpha or the reference would flip the
// equality cases.
const AlphaCase kAlphaTestTestCases[] = {AlphaCase{D3DCMP_GREATER, 96, false}, AlphaCase{D3DCMP_GREATER, 95, true},
                                           AlphaCase{D3DCMP_GREATEREQUAL, 96, true},
                                           AlphaCase{D3DCMP_LESSEQUAL, 96, true}, AlphaCase{D3DCMP_LESS, 96, false},
                                           AlphaCase{D3DCMP_EQUAL, 96, true}, AlphaCase{D3DCMP_NOTEQUAL, 96, false},
                                           AlphaCase{D3DCMP_NEVER, 0, false}, AlphaCase{D3DCMP_ALWAYS, 255, true}};

using AlphaTestTest = DeviceTest;

TEST_F(AlphaTestTest, ComparesTheEightBitAlphaWithTheReference) {
  for (const AlphaCase& c : kAlphaTestTestCases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kAlphaTestTestCases));
    resetTo(D3DFMT_X8R8G8B8);
    clear(0xFF000000);
    device()->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device()->SetRenderState(D3DRS_ALPHAFUNC, c.func);
    device()->SetRenderState(D3DRS_ALPHAREF, c.reference);
    drawRect(0, 0, 8, 8, 0.5f, 0x60FFFFFF);  // alpha 96
    // The background is black and the rectangle white, so a red value above the midpoint means the
    // pixel passed the alpha test.
    EXPECT_EQ(pixelAt(4, 4).r > 128, c.drawn);
  }
}


struct StencilCase {
  D3DSTENCILOP op;
  DWORD stored;
  DWORD expected;
};

// Start values sit at the ends of the 8-bit range to separate saturating from wrapping operations:
// INCRSAT keeps 255, while INCR takes it to 0. REPLACE expects 7 because the test sets that as its
// stencil reference.
const StencilCase kStencilOpTestCases[] = {StencilCase{D3DSTENCILOP_KEEP, 5, 5}, StencilCase{D3DSTENCILOP_ZERO, 5, 0},
                                           StencilCase{D3DSTENCILOP_REPLACE, 5, 7},
                                           StencilCase{D3DSTENCILOP_INCRSAT, 255, 255},
                                           StencilCase{D3DSTENCILOP_INCR, 255, 0},
                                           StencilCase{D3DSTENCILOP_INCR, 128, 129},
                                           StencilCase{D3DSTENCILOP_DECRSAT, 0, 0},
                                           StencilCase{D3DSTENCILOP_DECR, 0, 255},
                                           StencilCase{D3DSTENCILOP_INVERT, 0x0F, 0xF0}};

using StencilOpTest = DeviceTest;

// The stored value after one pass of `op` is read back through a second
// pass that draws only where the stencil equals the expected value.
TEST_F(StencilOpTest, UpdatesTheStoredValue) {
  for (const StencilCase& c : kStencilOpTestCases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kStencilOpTestCases));
    resetTo(D3DFMT_X8R8G8B8);
    clear(0xFF000000, 1.0f, c.stored);
    device()->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device()->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device()->SetRenderState(D3DRS_STENCILREF, 7);
    device()->SetRenderState(D3DRS_STENCILPASS, c.op);
    // The first pass must change only the stencil. If it wrote colour, the pixel would already be
    // white and the final check would pass whatever value was stored.
    device()->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    drawRect(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    device()->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    // KEEP stops the checking pass from applying the tested operation a second time.
    device()->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device()->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device()->SetRenderState(D3DRS_STENCILREF, c.expected);
    // Takes depth out of the decision, since the first pass drew at the same 0.5; only the stencil
    // comparison can now reject the pixel.
    device()->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    drawRect(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    EXPECT_TRUE(near(pixelAt(4, 4), {255, 255, 255, -1}, 0));
  }
}


// Reference and stored value are compared as (ref & mask) FUNC (stored & mask).
TEST_F(OutputTest, StencilFunctionComparesReferenceAgainstStored) {
  // The stored 128 and reference 129 expose the operand order: with the operands swapped, 128 <=
  // 129 would pass and paint the pixel white.
  clear(0xFF000000, 1.0f, 128);
  device()->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device()->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
  device()->SetRenderState(D3DRS_STENCILREF, 129);
  drawRect(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);  // 129 <= 128 fails
  EXPECT_TRUE(near(pixelAt(4, 4), {0, 0, 0, -1}, 0));
  // Equality must pass, and this second draw differs from the rejected one only in its reference.
  // That shows the stencil comparison caused the rejection. It relies on the failed draw having
  // left 128 in place.
  device()->SetRenderState(D3DRS_STENCILREF, 128);
  drawRect(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
  EXPECT_TRUE(near(pixelAt(4, 4), {255, 255, 255, -1}, 0));
}

TEST_F(OutputTest, StencilFailAndDepthFailOperationsApplyToTheirCases) {
  // The stored 10 is non-zero so that a later match with 0 can only come from the ZFAIL operation.
  // Depth 0.3 lies in front of the rectangle at 0.5.
  clear(0xFF000000, 0.3f, 10);
  device()->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device()->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  device()->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_ZERO);
  // Colour stays off in the first pass so that white in the final check can only come from the
  // second.
  device()->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  drawRect(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);  // behind the cleared depth: z fails
  device()->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  device()->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  device()->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  device()->SetRenderState(D3DRS_STENCILREF, 0);
  // The failed draw left depth at 0.3, so the second rectangle at 0.5 would be rejected again
  // under a normal depth comparison, and the pixel would stay black even with the right stencil
  // value.
  device()->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  drawRect(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
  EXPECT_TRUE(near(pixelAt(4, 4), {255, 255, 255, -1}, 0));
}
