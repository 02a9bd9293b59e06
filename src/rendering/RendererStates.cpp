// The render-state and texture-stage caches. Drawables set the renderer's
// own state ids with its own value numbers; a pending and an applied copy of
// every state are kept, and only a pending value that differs from the
// applied one is translated and sent, right before a draw.
#include <cstring>

#include "foundation/Diagnostics.h"
#include "rendering/Renderer.h"

namespace {

// How an own value becomes the device value.
enum class Translation { Unchanged, Comparison, Cull, PlusOne, VertexBlend };

struct RenderStateEntry {
  D3DRENDERSTATETYPE state;
  Translation translation;
  uint32_t defaultValue;
};

uint32_t floatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

const RenderStateEntry* renderStateTable() {
  static const RenderStateEntry table[kRenderStateCount] = {
      {D3DRS_ZWRITEENABLE, Translation::Unchanged, 1},                // 0
      {D3DRS_ZFUNC, Translation::Comparison, 3},                      // 1
      {D3DRS_ZBIAS, Translation::Unchanged, 0},                       // 2
      {D3DRS_CULLMODE, Translation::Cull, 2},                         // 3
      {D3DRS_LIGHTING, Translation::Unchanged, 0},                    // 4
      {D3DRS_SHADEMODE, Translation::PlusOne, 1},                     // 5
      {D3DRS_FILLMODE, Translation::PlusOne, 2},                      // 6
      {D3DRS_AMBIENT, Translation::Unchanged, 0},                     // 7
      {D3DRS_ALPHATESTENABLE, Translation::Unchanged, 0},             // 8
      {D3DRS_SRCBLEND, Translation::PlusOne, 1},                      // 9
      {D3DRS_DESTBLEND, Translation::PlusOne, 1},                     // 10
      {D3DRS_ALPHABLENDENABLE, Translation::Unchanged, 0},            // 11
      {D3DRS_BLENDOP, Translation::Unchanged, 1},                     // 12
      {D3DRS_VERTEXBLEND, Translation::VertexBlend, 0},               // 13
      {D3DRS_INDEXEDVERTEXBLENDENABLE, Translation::Unchanged, 0},    // 14
      {D3DRS_POINTSPRITEENABLE, Translation::Unchanged, 1},           // 15
      {D3DRS_POINTSIZE, Translation::Unchanged, floatBits(0.1f)},     // 16
      {D3DRS_POINTSCALEENABLE, Translation::Unchanged, 1},            // 17
      {D3DRS_POINTSIZE_MIN, Translation::Unchanged, floatBits(0.0f)}, // 18
      {D3DRS_POINTSIZE_MAX, Translation::Unchanged, floatBits(3000.0f)},  // 19
      {D3DRS_POINTSCALE_A, Translation::Unchanged, floatBits(0.0f)},  // 20
      {D3DRS_POINTSCALE_B, Translation::Unchanged, floatBits(0.0f)},  // 21
      {D3DRS_POINTSCALE_C, Translation::Unchanged, floatBits(1.0f)},  // 22
      {D3DRS_TEXTUREFACTOR, Translation::Unchanged, 0xFF000000u},     // 23
      {D3DRS_SPECULARENABLE, Translation::Unchanged, 1},              // 24
      {D3DRS_CLIPPLANEENABLE, Translation::Unchanged, 0},             // 25
      {D3DRS_NORMALIZENORMALS, Translation::Unchanged, 1},            // 26
      {D3DRS_LOCALVIEWER, Translation::Unchanged, 1},                 // 27
      {D3DRS_STENCILENABLE, Translation::Unchanged, 0},               // 28
      {D3DRS_STENCILFAIL, Translation::PlusOne, 0},                   // 29
      {D3DRS_STENCILZFAIL, Translation::PlusOne, 0},                  // 30
      {D3DRS_STENCILPASS, Translation::PlusOne, 0},                   // 31
      {D3DRS_STENCILFUNC, Translation::Comparison, 7},                // 32
      {D3DRS_STENCILREF, Translation::Unchanged, 0},                  // 33
      {D3DRS_STENCILMASK, Translation::Unchanged, 0xFFFFFFFFu},       // 34
      {D3DRS_STENCILWRITEMASK, Translation::Unchanged, 0xFFFFFFFFu},  // 35
      {D3DRS_FOGENABLE, Translation::Unchanged, 0},                   // 36
      {D3DRS_FOGCOLOR, Translation::Unchanged, 0},                    // 37
      {D3DRS_FOGVERTEXMODE, Translation::Unchanged, 0},               // 38
      {D3DRS_RANGEFOGENABLE, Translation::Unchanged, 0},              // 39
      {D3DRS_FOGSTART, Translation::Unchanged, floatBits(0.0f)},      // 40
      {D3DRS_FOGEND, Translation::Unchanged, floatBits(0.0f)},        // 41
      {D3DRS_ALPHATESTENABLE, Translation::Unchanged, 0},             // 42
      {D3DRS_ALPHAFUNC, Translation::Comparison, 7},                  // 43
      {D3DRS_ALPHAREF, Translation::Unchanged, 0},                    // 44
      {D3DRS_COLORWRITEENABLE, Translation::Unchanged, 15},           // 45
  };
  return table;
}

enum TextureStateId {
  kAddressU = 0, kAddressV, kAddressW, kBorderColor, kMagFilter, kMinFilter, kMipFilter, kMipLodBias,
  kTexCoordIndex, kTransformFlags, kColorOp, kAlphaOp, kColorArg1, kColorArg2, kAlphaArg1, kAlphaArg2,
  kBumpMat00, kBumpMat01, kBumpMat10, kBumpMat11,
};

const D3DTEXTURESTAGESTATETYPE kTextureStates[kTextureStateCount] = {
    D3DTSS_ADDRESSU,      D3DTSS_ADDRESSV,      D3DTSS_ADDRESSW,      D3DTSS_BORDERCOLOR,
    D3DTSS_MAGFILTER,     D3DTSS_MINFILTER,     D3DTSS_MIPFILTER,     D3DTSS_MIPMAPLODBIAS,
    D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTSS_COLOROP, D3DTSS_ALPHAOP,
    D3DTSS_COLORARG1,     D3DTSS_COLORARG2,     D3DTSS_ALPHAARG1,     D3DTSS_ALPHAARG2,
    D3DTSS_BUMPENVMAT00,  D3DTSS_BUMPENVMAT01,  D3DTSS_BUMPENVMAT10,  D3DTSS_BUMPENVMAT11,
};

// Defaults of stages 1-7; stage 0 modulates and selects its texture's alpha.
const uint32_t kTextureStateDefaults[kTextureStateCount] = {
    0, 0, 0, 0xFF000000u, 2, 2, 2, floatBits(0.0f), 0, 0, 0, 0, 3, 0, 3, 0,
    floatBits(1.0f), floatBits(0.0f), floatBits(0.0f), floatBits(1.0f),
};

int asInt(uint32_t value) {
  int result;
  std::memcpy(&result, &value, sizeof result);
  return result;
}

int translateVertexBlend(int value) {
  switch (value) {
    case 4: return D3DVBF_TWEENING;
    case 5: return D3DVBF_0WEIGHTS;
    default: return value;
  }
}

int translateArgument(int value) {
  static const int arguments[] = {D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTA_SPECULAR, D3DTA_TEXTURE, D3DTA_TFACTOR};
  return (value >= 0 && value < 5) ? arguments[value] : value;
}

int translateTransformFlags(int value) {
  int count = value & 7;
  return (value & 8) != 0 ? (count | static_cast<int>(D3DTTFF_PROJECTED)) : count;
}

bool validRenderState(int id) { return id >= 0 && id < kRenderStateCount; }
bool validTextureState(int stage, int id) {
  return stage >= 0 && stage < kTextureStageCount && id >= 0 && id < kTextureStateCount;
}
bool validGate(int gate) { return gate >= 0 && gate < kGateCount; }

}  // namespace

int Renderer::getRenderState(int id) const { return validRenderState(id) ? pendingRenderStates[id] : 0; }

int Renderer::getTextureState(int stage, int id) const {
  return validTextureState(stage, id) ? pendingTextureStates[stage][id] : 0;
}

void Renderer::setRenderStateEnabled(int gate, bool enabled) {
  if (validGate(gate)) writeEnabled[gate] = enabled;
}

bool Renderer::isRenderStateEnabled(int gate) const { return validGate(gate) && writeEnabled[gate]; }

// Device values are 32-bit words: the arithmetic wraps there, whatever value
// a data file gave (no signed overflow on the way).
DWORD Renderer::translateRenderState(int id, int value) const {
  const DWORD word = static_cast<DWORD>(value);
  switch (renderStateTable()[id].translation) {
    case Translation::Comparison:
    case Translation::Cull:
    case Translation::PlusOne: return word + 1u;
    case Translation::VertexBlend: return static_cast<DWORD>(translateVertexBlend(value));
    case Translation::Unchanged: break;
  }
  return word;
}

DWORD Renderer::translateTextureState(int stage, int id, int value) const {
  const DWORD word = static_cast<DWORD>(value);
  switch (id) {
    case kAddressU:
    case kAddressV:
    case kAddressW:
    case kColorOp:
    case kAlphaOp: return word + 1u;
    case kTexCoordIndex: return word * static_cast<DWORD>(D3DTSS_TCI_CAMERASPACENORMAL) + static_cast<DWORD>(stage);
    case kTransformFlags: return static_cast<DWORD>(translateTransformFlags(value));
    case kColorArg1:
    case kColorArg2:
    case kAlphaArg1:
    case kAlphaArg2: return static_cast<DWORD>(translateArgument(value));
    default: return word;
  }
}

void Renderer::setRenderState(int id, int value) {
  if (!validRenderState(id) || !writeEnabled[id]) return;
  if (id == 3 && mirrored && (value == 1 || value == 2)) value = 3 - value;
  pendingRenderStates[id] = value;
}

void Renderer::setTextureState(int stage, int id, int value) {
  if (!validTextureState(stage, id) || !writeEnabled[kGateTextureStates]) return;
  pendingTextureStates[stage][id] = value;
}

void Renderer::setMirrored(bool on) {
  mirrored = on;
  setRenderState(3, getRenderState(3));
}

void Renderer::setTexture(int stage, BaseTexture* texture) {
  if (stage >= caps.maxTextureBlendStages || stage >= kTextureStageCount) {
    trace("Renderer::setTexture - Not enough texture blending stages");
    return;
  }
  if (stage < 0) return;
  if (!writeEnabled[kGateTextureBinding]) return;
  BaseTexture* old = boundTextures[stage];
  if (texture == old) {
    if (texture != nullptr) texture->applyStates(stage);
    return;
  }
  if (old != nullptr) old->unbind(stage);
  boundTextures[stage] = texture;
  IDirect3DBaseTexture8* deviceTexture = nullptr;
  if (texture != nullptr) {
    texture->bind(stage);
    texture->applyStates(stage);
    deviceTexture = texture->getD3DTexture();
  }
  if (FAILED(device->SetTexture(static_cast<DWORD>(stage), deviceTexture))) fatalError("Renderer::setTexture - failed");
}

void Renderer::resetRenderStates() {
  const RenderStateEntry* table = renderStateTable();
  for (int id = 0; id < kRenderStateCount; ++id) {
    writeEnabled[id] = true;
    appliedRenderStates[id] = -1;
    renderStateStale[id] = true;
  }
  for (int id = 0; id < kRenderStateCount; ++id) setRenderState(id, asInt(table[id].defaultValue));
  applyRenderStates();
}

void Renderer::resetTextureStageStates() {
  writeEnabled[kGateTextureBinding] = true;
  writeEnabled[kGateTextureStates] = true;
  for (int stage = 0; stage < kTextureStageCount; ++stage) {
    for (int id = 0; id < kTextureStateCount; ++id) {
      appliedTextureStates[stage][id] = -1;
      textureStateStale[stage][id] = true;
    }
  }
  for (int stage = 0; stage < kTextureStageCount; ++stage) {
    for (int id = 0; id < kTextureStateCount; ++id) setTextureState(stage, id, asInt(kTextureStateDefaults[id]));
  }
  setTextureState(0, kColorOp, 3);
  setTextureState(0, kAlphaOp, 1);
  applyTextureStageStates();
}

void Renderer::applyRenderStates() {
  for (int id = 0; id < kRenderStateCount; ++id) {
    if (renderStateStale[id] || pendingRenderStates[id] != appliedRenderStates[id]) {
      setRenderStateP(id, pendingRenderStates[id]);
    }
  }
}

void Renderer::applyTextureStageStates() {
  for (int stage = 0; stage < kTextureStageCount; ++stage) {
    for (int id = 0; id < kTextureStateCount; ++id) {
      if (textureStateStale[stage][id] || pendingTextureStates[stage][id] != appliedTextureStates[stage][id]) {
        setTextureStateP(stage, id, pendingTextureStates[stage][id]);
      }
    }
  }
}

void Renderer::setRenderStateP(int id, int value) {
  if (!validRenderState(id)) return;
  if (!renderStateStale[id] && value == appliedRenderStates[id]) return;
  appliedRenderStates[id] = value;
  renderStateStale[id] = false;
  device->SetRenderState(renderStateTable()[id].state, translateRenderState(id, value));
}

void Renderer::setTextureStateP(int stage, int id, int value) {
  if (!validTextureState(stage, id)) return;
  if (stage >= caps.maxTextureBlendStages) {
    trace("Renderer::setTextureStateP - Not enough texture blending stages");
    return;
  }
  if (!textureStateStale[stage][id] && value == appliedTextureStates[stage][id]) return;
  appliedTextureStates[stage][id] = value;
  textureStateStale[stage][id] = false;
  device->SetTextureStageState(static_cast<DWORD>(stage), kTextureStates[id], translateTextureState(stage, id, value));
}
