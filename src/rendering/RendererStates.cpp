// The render-state and texture-stage caches. Drawables set the renderer's
// own state ids with its own value numbers; a pending and an applied copy of
// every state are kept, and only a pending value that differs from the
// applied one is translated and sent, right before a draw.
#include <cstring>
#include <iterator>

#include "foundation/Diagnostics.h"
#include "rendering/Renderer.h"

namespace {

namespace rs = RenderStateId;
namespace rv = RenderStateValue;
namespace ts = TextureStateId;
namespace tv = TextureStateValue;

// How an own value becomes the device value.
enum class Translation {
  // Also used for float states, whose values are kept as bit patterns and must not be converted as
  // numbers.
  Unchanged,
  PlusOne,           // a table that starts at the device's value 1
  VertexBlend,       // 0-3 unchanged, then tweening and zero weights
  CoordinateIndex,   // the coordinate source above the stage's own set
  TransformFlags,    // the coordinate count, bit 8 projected
  Argument,          // the five arguments
};

// Bit patterns of the float defaults.
constexpr uint32_t kFloatZero = 0x00000000u;
constexpr uint32_t kFloatPointOne = 0x3DCCCCCDu;
constexpr uint32_t kFloatOne = 0x3F800000u;
constexpr uint32_t kFloat3000 = 0x453B8000u;
// An ARGB colour, not a float: full alpha in the top byte, no red, green or blue.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// A row's position is what lookups use: the table is indexed with the state id directly. The id
// field is there so that the compiler can check that position.
struct RenderStateEntry {
  int id;
  D3DRENDERSTATETYPE state;
  Translation translation;
  // In the renderer's own numbering, before translation. It is unsigned so that full 32-bit masks
  // and float patterns fit; asInt turns it into the signed form of the caches.
  uint32_t defaultValue;
};

// The renderer's render states: each named id with its device state, its
// translation and its default.
constexpr RenderStateEntry kRenderStateTable[] = {
    {rs::zWrite, D3DRS_ZWRITEENABLE, Translation::Unchanged, rv::on},
    {rs::zFunction, D3DRS_ZFUNC, Translation::PlusOne, rv::compareLessEqual},
    {rs::zBias, D3DRS_ZBIAS, Translation::Unchanged, 0},
    {rs::cullMode, D3DRS_CULLMODE, Translation::PlusOne, rv::cullCounterClockwise},
    {rs::lighting, D3DRS_LIGHTING, Translation::Unchanged, rv::off},
    {rs::shadeMode, D3DRS_SHADEMODE, Translation::PlusOne, rv::shadeGouraud},
    {rs::fillMode, D3DRS_FILLMODE, Translation::PlusOne, rv::fillSolid},
    {rs::ambient, D3DRS_AMBIENT, Translation::Unchanged, 0},
    {rs::alphaTest, D3DRS_ALPHATESTENABLE, Translation::Unchanged, rv::off},
    {rs::sourceBlend, D3DRS_SRCBLEND, Translation::PlusOne, rv::blendOne},
    {rs::destinationBlend, D3DRS_DESTBLEND, Translation::PlusOne, rv::blendOne},
    {rs::alphaBlend, D3DRS_ALPHABLENDENABLE, Translation::Unchanged, rv::off},
    {rs::blendOperation, D3DRS_BLENDOP, Translation::Unchanged, rv::blendAdd},
    {rs::vertexBlend, D3DRS_VERTEXBLEND, Translation::VertexBlend, rv::vertexBlendDisable},
    {rs::indexedVertexBlend, D3DRS_INDEXEDVERTEXBLENDENABLE, Translation::Unchanged, rv::off},
    {rs::pointSprite, D3DRS_POINTSPRITEENABLE, Translation::Unchanged, rv::on},
    {rs::pointSize, D3DRS_POINTSIZE, Translation::Unchanged, kFloatPointOne},
    {rs::pointScale, D3DRS_POINTSCALEENABLE, Translation::Unchanged, rv::on},
    {rs::pointSizeMin, D3DRS_POINTSIZE_MIN, Translation::Unchanged, kFloatZero},
    {rs::pointSizeMax, D3DRS_POINTSIZE_MAX, Translation::Unchanged, kFloat3000},
    {rs::pointScaleA, D3DRS_POINTSCALE_A, Translation::Unchanged, kFloatZero},
    {rs::pointScaleB, D3DRS_POINTSCALE_B, Translation::Unchanged, kFloatZero},
    {rs::pointScaleC, D3DRS_POINTSCALE_C, Translation::Unchanged, kFloatOne},
    {rs::textureFactor, D3DRS_TEXTUREFACTOR, Translation::Unchanged, kOpaqueBlack},
    {rs::specular, D3DRS_SPECULARENABLE, Translation::Unchanged, rv::on},
    {rs::clipPlanes, D3DRS_CLIPPLANEENABLE, Translation::Unchanged, 0},
    {rs::normalizeNormals, D3DRS_NORMALIZENORMALS, Translation::Unchanged, rv::on},
    {rs::localViewer, D3DRS_LOCALVIEWER, Translation::Unchanged, rv::on},
    {rs::stencilEnable, D3DRS_STENCILENABLE, Translation::Unchanged, rv::off},
    {rs::stencilFail, D3DRS_STENCILFAIL, Translation::PlusOne, rv::stencilKeep},
    {rs::stencilZFail, D3DRS_STENCILZFAIL, Translation::PlusOne, rv::stencilKeep},
    {rs::stencilPass, D3DRS_STENCILPASS, Translation::PlusOne, rv::stencilKeep},
    {rs::stencilFunction, D3DRS_STENCILFUNC, Translation::PlusOne, rv::compareAlways},
    {rs::stencilReference, D3DRS_STENCILREF, Translation::Unchanged, 0},
    {rs::stencilMask, D3DRS_STENCILMASK, Translation::Unchanged, 0xFFFFFFFFu},
    {rs::stencilWriteMask, D3DRS_STENCILWRITEMASK, Translation::Unchanged, 0xFFFFFFFFu},
    {rs::fog, D3DRS_FOGENABLE, Translation::Unchanged, rv::off},
    {rs::fogColor, D3DRS_FOGCOLOR, Translation::Unchanged, 0},
    {rs::fogVertexMode, D3DRS_FOGVERTEXMODE, Translation::Unchanged, rv::fogNone},
    {rs::rangeFog, D3DRS_RANGEFOGENABLE, Translation::Unchanged, rv::off},
    {rs::fogStart, D3DRS_FOGSTART, Translation::Unchanged, kFloatZero},
    {rs::fogEnd, D3DRS_FOGEND, Translation::Unchanged, kFloatZero},
    {rs::alphaTestAgain, D3DRS_ALPHATESTENABLE, Translation::Unchanged, rv::off},
    {rs::alphaFunction, D3DRS_ALPHAFUNC, Translation::PlusOne, rv::compareAlways},
    {rs::alphaReference, D3DRS_ALPHAREF, Translation::Unchanged, 0},
    {rs::colorWrite, D3DRS_COLORWRITEENABLE, Translation::Unchanged, rv::writeAll},
};

// Works like RenderStateEntry, with one row shared by all the stages.
struct TextureStateEntry {
  int id;
  D3DTEXTURESTAGESTATETYPE state;
  Translation translation;
  uint32_t defaultValue;  // of stages 1-7; stage 0 modulates and selects its texture's alpha
};

// Both operations default to disabled, so a stage does nothing until something is set on it;
// resetTextureStageStates then switches stage 0 on. The four bump values together form an identity
// matrix.
constexpr TextureStateEntry kTextureStateTable[] = {
    {ts::addressU, D3DTSS_ADDRESSU, Translation::PlusOne, tv::addressWrap},
    {ts::addressV, D3DTSS_ADDRESSV, Translation::PlusOne, tv::addressWrap},
    {ts::addressW, D3DTSS_ADDRESSW, Translation::PlusOne, tv::addressWrap},
    {ts::borderColor, D3DTSS_BORDERCOLOR, Translation::Unchanged, kOpaqueBlack},
    {ts::magFilter, D3DTSS_MAGFILTER, Translation::Unchanged, tv::filterLinear},
    {ts::minFilter, D3DTSS_MINFILTER, Translation::Unchanged, tv::filterLinear},
    {ts::mipFilter, D3DTSS_MIPFILTER, Translation::Unchanged, tv::filterLinear},
    {ts::mipLodBias, D3DTSS_MIPMAPLODBIAS, Translation::Unchanged, kFloatZero},
    {ts::texCoordIndex, D3DTSS_TEXCOORDINDEX, Translation::CoordinateIndex, tv::coordinatesPassThrough},
    {ts::transformFlags, D3DTSS_TEXTURETRANSFORMFLAGS, Translation::TransformFlags, tv::transformDisable},
    {ts::colorOp, D3DTSS_COLOROP, Translation::PlusOne, tv::opDisable},
    {ts::alphaOp, D3DTSS_ALPHAOP, Translation::PlusOne, tv::opDisable},
    {ts::colorArg1, D3DTSS_COLORARG1, Translation::Argument, tv::argTexture},
    {ts::colorArg2, D3DTSS_COLORARG2, Translation::Argument, tv::argCurrent},
    {ts::alphaArg1, D3DTSS_ALPHAARG1, Translation::Argument, tv::argTexture},
    {ts::alphaArg2, D3DTSS_ALPHAARG2, Translation::Argument, tv::argCurrent},
    {ts::bumpMatrix00, D3DTSS_BUMPENVMAT00, Translation::Unchanged, kFloatOne},
    {ts::bumpMatrix01, D3DTSS_BUMPENVMAT01, Translation::Unchanged, kFloatZero},
    {ts::bumpMatrix10, D3DTSS_BUMPENVMAT10, Translation::Unchanged, kFloatZero},
    {ts::bumpMatrix11, D3DTSS_BUMPENVMAT11, Translation::Unchanged, kFloatOne},
};

// The five arguments, indexed by their own value.
constexpr DWORD kArguments[] = {D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTA_SPECULAR, D3DTA_TEXTURE, D3DTA_TFACTOR};

// Takes the array by reference so that its length is deduced, and is constexpr so that the
// assertions below can call it. Row i must carry id i; two swapped rows already fail at the first
// of them.
template <class Entry, size_t n>
constexpr bool rowsInIdOrder(const Entry (&table)[n]) {
  for (size_t i = 0; i < n; ++i) {
    if (table[i].id != static_cast<int>(i)) return false;
  }
  return true;
}

// The names of RenderStateIds.h against the tables above and the device's
// values: a renumbered name or a row out of place does not compile.
static_assert(std::size(kRenderStateTable) == rs::count && rs::count == kRenderStateCount, "46 render states");
// Needed besides the size check: the right number of rows in the wrong order would send values to
// the wrong device state. The size check in turn catches a missing last row, which this one would
// accept.
static_assert(rowsInIdOrder(kRenderStateTable), "render-state rows in id order");
static_assert(std::size(kTextureStateTable) == ts::count && ts::count == kTextureStateCount, "20 stage states");
static_assert(rowsInIdOrder(kTextureStateTable), "texture-stage rows in id order");

// Used by the assertions only; translate does the same addition at run time. If the rule for
// PlusOne changes there, this has to change with it, or the checks prove nothing.
constexpr DWORD plusOne(int value) { return static_cast<DWORD>(value) + 1u; }
// The device counts its comparisons from 1, so compareNever has to be 0 and compareAlways 7. The
// depth, stencil and alpha functions all share these names.
static_assert(plusOne(rv::compareNever) == D3DCMP_NEVER && plusOne(rv::compareLess) == D3DCMP_LESS &&
                  plusOne(rv::compareEqual) == D3DCMP_EQUAL && plusOne(rv::compareLessEqual) == D3DCMP_LESSEQUAL &&
                  plusOne(rv::compareGreater) == D3DCMP_GREATER && plusOne(rv::compareNotEqual) == D3DCMP_NOTEQUAL &&
                  plusOne(rv::compareGreaterEqual) == D3DCMP_GREATEREQUAL &&
                  plusOne(rv::compareAlways) == D3DCMP_ALWAYS,
              "comparisons");
// This makes the own values 0, 1 and 2. setRenderState relies on the two directions being distinct
// when it swaps them.
static_assert(plusOne(rv::cullNone) == D3DCULL_NONE && plusOne(rv::cullClockwise) == D3DCULL_CW &&
                  plusOne(rv::cullCounterClockwise) == D3DCULL_CCW,
              "cull modes");
static_assert(plusOne(rv::shadeFlat) == D3DSHADE_FLAT && plusOne(rv::shadeGouraud) == D3DSHADE_GOURAUD &&
                  plusOne(rv::shadePhong) == D3DSHADE_PHONG,
              "shade modes");
static_assert(plusOne(rv::fillPoint) == D3DFILL_POINT && plusOne(rv::fillWireframe) == D3DFILL_WIREFRAME &&
                  plusOne(rv::fillSolid) == D3DFILL_SOLID,
              "fill modes");
static_assert(plusOne(rv::blendZero) == D3DBLEND_ZERO && plusOne(rv::blendOne) == D3DBLEND_ONE &&
                  plusOne(rv::blendSourceColor) == D3DBLEND_SRCCOLOR &&
                  plusOne(rv::blendInverseSourceColor) == D3DBLEND_INVSRCCOLOR &&
                  plusOne(rv::blendSourceAlpha) == D3DBLEND_SRCALPHA &&
                  plusOne(rv::blendInverseSourceAlpha) == D3DBLEND_INVSRCALPHA &&
                  plusOne(rv::blendDestinationAlpha) == D3DBLEND_DESTALPHA &&
                  plusOne(rv::blendInverseDestinationAlpha) == D3DBLEND_INVDESTALPHA &&
                  plusOne(rv::blendDestinationColor) == D3DBLEND_DESTCOLOR &&
                  plusOne(rv::blendInverseDestinationColor) == D3DBLEND_INVDESTCOLOR &&
                  plusOne(rv::blendSourceAlphaSaturate) == D3DBLEND_SRCALPHASAT &&
                  plusOne(rv::blendBothSourceAlpha) == D3DBLEND_BOTHSRCALPHA &&
                  plusOne(rv::blendBothInverseSourceAlpha) == D3DBLEND_BOTHINVSRCALPHA,
              "blend factors");
// Unlike the blend factors, these already carry the device's numbers, so the table passes them
// unchanged. Giving blendOperation the PlusOne translation would turn an add into a subtract.
static_assert(rv::blendAdd == D3DBLENDOP_ADD && rv::blendSubtract == D3DBLENDOP_SUBTRACT &&
                  rv::blendReverseSubtract == D3DBLENDOP_REVSUBTRACT && rv::blendMin == D3DBLENDOP_MIN &&
                  rv::blendMax == D3DBLENDOP_MAX,
              "blend operations");
static_assert(plusOne(rv::stencilKeep) == D3DSTENCILOP_KEEP && plusOne(rv::stencilZero) == D3DSTENCILOP_ZERO &&
                  plusOne(rv::stencilReplace) == D3DSTENCILOP_REPLACE &&
                  plusOne(rv::stencilIncrementSaturate) == D3DSTENCILOP_INCRSAT &&
                  plusOne(rv::stencilDecrementSaturate) == D3DSTENCILOP_DECRSAT &&
                  plusOne(rv::stencilInvert) == D3DSTENCILOP_INVERT &&
                  plusOne(rv::stencilIncrement) == D3DSTENCILOP_INCR &&
                  plusOne(rv::stencilDecrement) == D3DSTENCILOP_DECR,
              "stencil operations");
static_assert(rv::fogNone == D3DFOG_NONE && rv::fogExp == D3DFOG_EXP && rv::fogExp2 == D3DFOG_EXP2 &&
                  rv::fogLinear == D3DFOG_LINEAR,
              "fog modes");
// These are separate bits that can be combined, which is why colorWrite must go through unchanged:
// adding one would alter the mask.
static_assert(rv::writeRed == D3DCOLORWRITEENABLE_RED && rv::writeGreen == D3DCOLORWRITEENABLE_GREEN &&
                  rv::writeBlue == D3DCOLORWRITEENABLE_BLUE && rv::writeAlpha == D3DCOLORWRITEENABLE_ALPHA,
              "colour-write bits");
static_assert(plusOne(tv::addressWrap) == D3DTADDRESS_WRAP && plusOne(tv::addressMirror) == D3DTADDRESS_MIRROR &&
                  plusOne(tv::addressClamp) == D3DTADDRESS_CLAMP &&
                  plusOne(tv::addressBorder) == D3DTADDRESS_BORDER &&
                  plusOne(tv::addressMirrorOnce) == D3DTADDRESS_MIRRORONCE,
              "addressing");
// Filters start at 0 on the device too, with none as a real value, so no offset is applied.
static_assert(tv::filterNone == D3DTEXF_NONE && tv::filterPoint == D3DTEXF_POINT &&
                  tv::filterLinear == D3DTEXF_LINEAR && tv::filterAnisotropic == D3DTEXF_ANISOTROPIC &&
                  tv::filterFlatCubic == D3DTEXF_FLATCUBIC && tv::filterGaussianCubic == D3DTEXF_GAUSSIANCUBIC,
              "filters");
// The device keeps the coordinate source in the upper 16 bits, and camera-space normal is the
// first step there. Multiplying an own value of 0 to 3 by that step therefore gives each source.
static_assert(tv::coordinatesPassThrough * D3DTSS_TCI_CAMERASPACENORMAL == D3DTSS_TCI_PASSTHRU &&
                  tv::coordinatesCameraSpaceNormal * D3DTSS_TCI_CAMERASPACENORMAL == D3DTSS_TCI_CAMERASPACENORMAL &&
                  tv::coordinatesCameraSpacePosition * D3DTSS_TCI_CAMERASPACENORMAL ==
                      D3DTSS_TCI_CAMERASPACEPOSITION &&
                  tv::coordinatesCameraSpaceReflection * D3DTSS_TCI_CAMERASPACENORMAL ==
                      D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR,
              "coordinate sources");
// The counts lie in the low three bits and the projected flag is the next bit up, so
// translateTransformFlags can take them apart with a mask of 7.
static_assert(tv::transformCount1 == D3DTTFF_COUNT1 && tv::transformCount4 == D3DTTFF_COUNT4 &&
                  tv::transformProjected == 8,
              "transform flags");
// Disable is 1 on the device and so 0 here.
static_assert(plusOne(tv::opDisable) == D3DTOP_DISABLE && plusOne(tv::opSelectArg1) == D3DTOP_SELECTARG1 &&
                  plusOne(tv::opSelectArg2) == D3DTOP_SELECTARG2 && plusOne(tv::opModulate) == D3DTOP_MODULATE &&
                  plusOne(tv::opModulate2x) == D3DTOP_MODULATE2X && plusOne(tv::opModulate4x) == D3DTOP_MODULATE4X &&
                  plusOne(tv::opAdd) == D3DTOP_ADD && plusOne(tv::opAddSigned) == D3DTOP_ADDSIGNED &&
                  plusOne(tv::opAddSigned2x) == D3DTOP_ADDSIGNED2X && plusOne(tv::opSubtract) == D3DTOP_SUBTRACT &&
                  plusOne(tv::opAddSmooth) == D3DTOP_ADDSMOOTH &&
                  plusOne(tv::opBlendDiffuseAlpha) == D3DTOP_BLENDDIFFUSEALPHA &&
                  plusOne(tv::opBlendTextureAlpha) == D3DTOP_BLENDTEXTUREALPHA &&
                  plusOne(tv::opBlendFactorAlpha) == D3DTOP_BLENDFACTORALPHA &&
                  plusOne(tv::opBlendTextureAlphaPremultiplied) == D3DTOP_BLENDTEXTUREALPHAPM &&
                  plusOne(tv::opBlendCurrentAlpha) == D3DTOP_BLENDCURRENTALPHA &&
                  plusOne(tv::opPremodulate) == D3DTOP_PREMODULATE &&
                  plusOne(tv::opModulateAlphaAddColor) == D3DTOP_MODULATEALPHA_ADDCOLOR &&
                  plusOne(tv::opModulateColorAddAlpha) == D3DTOP_MODULATECOLOR_ADDALPHA &&
                  plusOne(tv::opModulateInverseAlphaAddColor) == D3DTOP_MODULATEINVALPHA_ADDCOLOR &&
                  plusOne(tv::opModulateInverseColorAddAlpha) == D3DTOP_MODULATEINVCOLOR_ADDALPHA &&
                  plusOne(tv::opBumpEnvMap) == D3DTOP_BUMPENVMAP &&
                  plusOne(tv::opBumpEnvMapLuminance) == D3DTOP_BUMPENVMAPLUMINANCE &&
                  plusOne(tv::opDotProduct3) == D3DTOP_DOTPRODUCT3 &&
                  plusOne(tv::opMultiplyAdd) == D3DTOP_MULTIPLYADD && plusOne(tv::opLerp) == D3DTOP_LERP,
              "stage operations");
// The device numbers its arguments in another order, so a table is needed instead of an offset.
// These checks tie each name to its place in it.
static_assert(kArguments[tv::argCurrent] == D3DTA_CURRENT && kArguments[tv::argDiffuse] == D3DTA_DIFFUSE &&
                  kArguments[tv::argSpecular] == D3DTA_SPECULAR && kArguments[tv::argTexture] == D3DTA_TEXTURE &&
                  kArguments[tv::argTextureFactor] == D3DTA_TFACTOR,
              "arguments");

// Copies the bits without converting the number. A mask of 0xFFFFFFFF comes out as -1, and
// translate's cast back to DWORD restores it.
int asInt(uint32_t value) {
  int result;
  std::memcpy(&result, &value, sizeof result);
  return result;
}

// The device's values for tweening and zero weights don't follow on from 3, so these two are
// mapped by name. Any other value goes through as given.
DWORD translateVertexBlend(int value) {
  switch (value) {
    case rv::vertexBlendTweening: return D3DVBF_TWEENING;
    case rv::vertexBlend0Weights: return D3DVBF_0WEIGHTS;
    default: return static_cast<DWORD>(value);
  }
}

// The range check guards the table read. An own value of 3 gives D3DTA_TEXTURE, which is 2 on the
// device; a number outside the table, such as 9, is passed on as 9.
DWORD translateArgument(int value) {
  return (value >= 0 && value < static_cast<int>(std::size(kArguments))) ? kArguments[value]
                                                                         : static_cast<DWORD>(value);
}

// Moves the projected flag from bit 3 to the device's bit 8. For example 10 is 8 + 2: the count is
// 2 and the result is 2 + 256 = 258. Bits above the flag are dropped.
DWORD translateTransformFlags(int value) {
  DWORD count = static_cast<DWORD>(value) & 7u;
  return (value & tv::transformProjected) != 0 ? (count | D3DTTFF_PROJECTED) : count;
}

// Device values are 32-bit words: the arithmetic wraps there, whatever value
// a data file gave (no signed overflow on the way).
DWORD translate(Translation translation, int value, int stage) {
  const DWORD word = static_cast<DWORD>(value);
  switch (translation) {
    // Done on the unsigned word, so -1 wraps to 0 where a signed addition at the top of the range
    // would be undefined.
    case Translation::PlusOne: return word + 1u;
    case Translation::VertexBlend: return translateVertexBlend(value);
    case Translation::CoordinateIndex:
      // The stage number in the low bits selects the coordinate set, so each stage reads the set
      // of its own number. Camera-space normals on stage 2 give 0x10000 + 2 = 0x10002.
      return word * static_cast<DWORD>(D3DTSS_TCI_CAMERASPACENORMAL) + static_cast<DWORD>(stage);
    case Translation::TransformFlags: return translateTransformFlags(value);
    case Translation::Argument: return translateArgument(value);
    case Translation::Unchanged: break;
  }
  return word;
}

bool validRenderState(int id) { return id >= 0 && id < kRenderStateCount; }
bool validTextureState(int stage, int id) {
  return stage >= 0 && stage < kTextureStageCount && id >= 0 && id < kTextureStateCount;
}
// Gates and render states share numbers: setRenderState looks up writeEnabled with the state id
// itself. The texture gates named in RenderGate sit in the same array.
bool validGate(int gate) { return gate >= 0 && gate < kGateCount; }

// One bit for each state, 46 in all, which is why the mask is 64 bits wide. The shift is defined
// only while the count stays below 64.
constexpr uint64_t kAllRenderStates = (uint64_t{1} << kRenderStateCount) - 1;
// The 20 stage states fit in 32 bits; from 32 states on, this mask and stageStatesTouched would
// need a wider type.
constexpr uint32_t kAllStageStates = (uint32_t{1} << kTextureStateCount) - 1;
constexpr uint32_t kAllStages = (uint32_t{1} << kTextureStageCount) - 1;

// The lowest set bit's index, for walking the touched entries.
int lowestBit(uint64_t bits) { return __builtin_ctzll(bits); }

}  // namespace

// Gives the pending value, so a caller sees what was last set even if no draw has sent it yet. For
// the cull mode that is the value after any mirroring. An unknown id gives 0, which can't be told
// from a state that is 0.
int Renderer::getRenderState(int id) const { return validRenderState(id) ? pendingRenderStates[id] : 0; }

int Renderer::getTextureState(int stage, int id) const {
  return validTextureState(stage, id) ? pendingTextureStates[stage][id] : 0;
}

// Closing a gate only makes later writes drop out. A value that is already pending is still sent
// at the next application.
void Renderer::setRenderStateEnabled(int gate, bool enabled) {
  if (validGate(gate)) writeEnabled[gate] = enabled;
}

bool Renderer::isRenderStateEnabled(int gate) const { return validGate(gate) && writeEnabled[gate]; }

// Indexes the table without a check, so the id must already be valid. The stage is 0 because no
// render state uses the coordinate translation.
DWORD Renderer::translateRenderState(int id, int value) const {
  return translate(kRenderStateTable[id].translation, value, 0);
}

DWORD Renderer::translateTextureState(int stage, int id, int value) const {
  return translate(kTextureStateTable[id].translation, value, stage);
}

// Only records the value; applyRenderStates sends it. A write to an unknown id or behind a closed
// gate is dropped silently, and the earlier pending value stays.
void Renderer::setRenderState(int id, int value) {
  if (!validRenderState(id) || !writeEnabled[id]) return;
  if (id == rs::cullMode && mirrored && (value == rv::cullClockwise || value == rv::cullCounterClockwise)) {
    // Subtracting from the sum of both directions gives the other one: with 1 and 2, 1 becomes 3 -
    // 1 = 2 and 2 becomes 1. No culling is kept out by the condition, as it has no opposite.
    value = rv::cullClockwise + rv::cullCounterClockwise - value;
  }
  pendingRenderStates[id] = value;
  // Marked without comparing, since the application compares anyway. A state changed and set back
  // between two draws costs no device call.
  renderStatesTouched |= uint64_t{1} << id;
}

// A single gate covers every state of every stage. Both levels of marks have to be set:
// applyTextureStageStates skips a stage without its bit in stagesTouched, whatever its own mask
// holds.
void Renderer::setTextureState(int stage, int id, int value) {
  if (!validTextureState(stage, id) || !writeEnabled[RenderGate::textureStates]) return;
  pendingTextureStates[stage][id] = value;
  stageStatesTouched[stage] |= uint32_t{1} << id;
  stagesTouched |= uint32_t{1} << stage;
}

void Renderer::setMirrored(bool on) {
  mirrored = on;
  setRenderState(rs::cullMode, getRenderState(rs::cullMode));
}

// The texture itself goes to the device at once, while the stage states its bind sets through
// setTextureState wait for the next application.
void Renderer::setTexture(int stage, BaseTexture* texture) {
  if (stage >= caps.maxTextureBlendStages || stage >= kTextureStageCount) {
    trace("Renderer::setTexture - Not enough texture blending stages");
    return;
  }
  if (stage < 0) return;
  // A closed gate stops everything below, so the bound texture also doesn't get to apply its
  // states.
  if (!writeEnabled[RenderGate::textureBinding]) return;
  BaseTexture* old = boundTextures[stage];
  // The device already has this texture, but what it applies may have changed since: a sphere map
  // in world space, for instance, depends on the camera. So its states are applied again and only
  // the binding is skipped.
  if (texture == old) {
    if (texture != nullptr) texture->applyStates(stage);
    return;
  }
  // The old texture has to leave before the new one binds. Both write to the same stage, and
  // unbinding a sphere map clears coordinate generation, which would undo what the new texture had
  // just set.
  if (old != nullptr) old->unbind(stage);
  boundTextures[stage] = texture;
  // Stays null when no texture is given, which empties the stage on the device.
  IDirect3DBaseTexture8* deviceTexture = nullptr;
  if (texture != nullptr) {
    texture->bind(stage);
    texture->applyStates(stage);
    deviceTexture = texture->getD3DTexture();
  }
  if (FAILED(device->SetTexture(static_cast<DWORD>(stage), deviceTexture))) fatalError("Renderer::setTexture - failed");
}

// Forces every state out to the device again, whatever the caches held, and leaves all the
// render-state gates open. The gates come first because setRenderState would drop the defaults
// behind a closed one.
void Renderer::resetRenderStates() {
  for (int id = 0; id < kRenderStateCount; ++id) {
    writeEnabled[id] = true;
    appliedRenderStates[id] = -1;
    // The -1 alone would not be enough: the default stencil masks of 0xFFFFFFFF are also -1 as an
    // int, would compare equal and would never be sent.
    renderStateStale[id] = true;
  }
  renderStatesTouched = kAllRenderStates;
  // Goes through setRenderState, so the default cull direction is swapped as well while mirroring
  // is on.
  for (int id = 0; id < kRenderStateCount; ++id) setRenderState(id, asInt(kRenderStateTable[id].defaultValue));
  applyRenderStates();
}

// Does for the stages what resetRenderStates does for the render states, and opens both texture
// gates. Textures stay bound; only the stage states are reset.
void Renderer::resetTextureStageStates() {
  writeEnabled[RenderGate::textureBinding] = true;
  writeEnabled[RenderGate::textureStates] = true;
  for (int stage = 0; stage < kTextureStageCount; ++stage) {
    for (int id = 0; id < kTextureStateCount; ++id) {
      appliedTextureStates[stage][id] = -1;
      textureStateStale[stage][id] = true;
    }
    stageStatesTouched[stage] = kAllStageStates;
  }
  stagesTouched = kAllStages;
  for (int stage = 0; stage < kTextureStageCount; ++stage) {
    for (int id = 0; id < kTextureStateCount; ++id) {
      setTextureState(stage, id, asInt(kTextureStateTable[id].defaultValue));
    }
  }
  // Has to follow the loop, which would otherwise disable stage 0 again. With the default
  // arguments, colour is the texture times the current colour, and alpha is the texture's own.
  setTextureState(0, ts::colorOp, tv::opModulate);
  setTextureState(0, ts::alphaOp, tv::opSelectArg1);
  applyTextureStageStates();
}

// In id order, as every entry were compared, but only the touched ones are.
void Renderer::applyRenderStates() {
  // Walks a copy, because setRenderStateP sets bits in the member on the way. Each step clears the
  // lowest set bit, for example binary 10100 to 10000, and the loop ends at 0, for which lowestBit
  // has no defined result.
  for (uint64_t touched = renderStatesTouched; touched != 0; touched &= touched - 1) {
    const int id = lowestBit(touched);
    if (renderStateStale[id] || pendingRenderStates[id] != appliedRenderStates[id]) {
      setRenderStateP(id, pendingRenderStates[id]);
    }
  }
  // Comes after the walk so that it also removes the bits setRenderStateP has just set; otherwise
  // each state sent would be compared once more at the next draw.
  renderStatesTouched = 0;
}

void Renderer::applyTextureStageStates() {
  // Two nested walks over copied masks: the stages with changes, then the changed states of each.
  // Untouched stages cost nothing.
  for (uint32_t stages = stagesTouched; stages != 0; stages &= stages - 1) {
    const int stage = lowestBit(stages);
    uint32_t left = 0;
    for (uint32_t touched = stageStatesTouched[stage]; touched != 0; touched &= touched - 1) {
      const int id = lowestBit(touched);
      if (textureStateStale[stage][id] || pendingTextureStates[stage][id] != appliedTextureStates[stage][id]) {
        setTextureStateP(stage, id, pendingTextureStates[stage][id]);
      }
      // A stage the device lacks keeps its entries pending: every
      // application traces them again.
      if (stage >= caps.maxTextureBlendStages) left |= uint32_t{1} << id;
    }
    // Replaces the mask instead of clearing single bits, so the marks setTextureStateP has set
    // during the walk go too. The stage keeps its own bit only while something is left.
    stageStatesTouched[stage] = left;
    if (left == 0) stagesTouched &= ~(uint32_t{1} << stage);
  }
}

// Sends a value past the pending copy, the gates and the mirroring. Called directly, it lasts
// until the next application: with 1 pending and applied, sending 0 here marks the state, and the
// next application finds 1 against 0 and sends 1 again.
void Renderer::setRenderStateP(int id, int value) {
  if (!validRenderState(id)) return;
  if (!renderStateStale[id] && value == appliedRenderStates[id]) return;
  // The pending value is looked at again at the next application.
  renderStatesTouched |= uint64_t{1} << id;
  // The cache takes the own value, not the translated one, as it is compared with pending values
  // later.
  appliedRenderStates[id] = value;
  renderStateStale[id] = false;
  device->SetRenderState(kRenderStateTable[id].state, translateRenderState(id, value));
}

void Renderer::setTextureStateP(int stage, int id, int value) {
  if (!validTextureState(stage, id)) return;
  // Returns before the caches change, so the entry stays stale and is tried again as long as it
  // remains marked.
  if (stage >= caps.maxTextureBlendStages) {
    trace("Renderer::setTextureStateP - Not enough texture blending stages");
    return;
  }
  // A stale entry is sent even if the values match, because the applied copy then says nothing
  // about the device.
  if (!textureStateStale[stage][id] && value == appliedTextureStates[stage][id]) return;
  // Marked for the same reason as in setRenderStateP: a value sent directly must give way to the
  // pending one at the next application.
  stageStatesTouched[stage] |= uint32_t{1} << id;
  stagesTouched |= uint32_t{1} << stage;
  appliedTextureStates[stage][id] = value;
  textureStateStale[stage][id] = false;
  device->SetTextureStageState(static_cast<DWORD>(stage), kTextureStateTable[id].state,
                               translateTextureState(stage, id, value));
}
