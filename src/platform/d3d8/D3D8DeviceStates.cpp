// Transforms, material, lights, clip planes, render and texture-stage
// states, and their translation into GL state before a draw.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/d3d8/D3D8Device.h"
#include "platform/d3d8/D3D8CubeTexture.h"
#include "platform/d3d8/D3D8Texture.h"
#include "platform/d3d8/TestSeamState.h"
#include "platform/sys/FaultInjection.h"

namespace {

// Serves both the depth and the stencil test. D3DCMP_ALWAYS has no case of its own: it and any
// value outside the enumeration reach the default and pass everything. SetRenderState stores
// values unchecked, so such values can arrive here.
GLenum compareFunction(DWORD func) {
  switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// The two BOTH factors have no GL counterpart and come out as GL_ONE here; applyBlend replaces
// that result before using it.
GLenum blendFactor(DWORD blend) {
  switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum blendEquation(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// The names cross over: Direct3D's INCRSAT and DECRSAT clamp, which is what GL calls INCR and
// DECR, while Direct3D's plain INCR and DECR wrap and need the _WRAP forms. KEEP and unknown
// values leave the stencil alone.
GLenum stencilOperation(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// Mirror-once where the driver has no mirror-clamp (the caps then do not
// offer it) falls back to mirror: the same picture over -1 to 1, the range
// mirror-once is used for, where a clamp would lose the mirrored half.
GLint addressMode(DWORD mode, bool mirrorClamp) {
  switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return mirrorClamp ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}

// GL folds the filter within a level and the choice between levels into one enum, so two Direct3D
// states meet here. For example, a linear min with a point mip gives GL_LINEAR_MIPMAP_NEAREST.
GLint minificationFilter(DWORD min, DWORD mip) {
  // Anisotropic filtering counts as linear here; its degree is a separate sampler parameter, set
  // by applyAnisotropy.
  const bool linear = min != D3DTEXF_NONE && min != D3DTEXF_POINT;
  switch (mip) {
    case D3DTEXF_NONE: return linear ? GL_LINEAR : GL_NEAREST;
    case D3DTEXF_POINT: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    default: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  }
}

// The GL name and target of a texture the stages can sample (0 for
// system-memory textures).
GLuint glTextureOf(IDirect3DBaseTexture8* texture, GLenum* target) {
  // The type must be tested before the cast, as the two classes are unrelated to each other below
  // the base. Anything that is not a cube is taken as a D3D8Texture, which holds because
  // SetTexture turns away other types first.
  if (texture->GetType() == D3DRTYPE_CUBETEXTURE) {
    *target = GL_TEXTURE_CUBE_MAP;
    return static_cast<D3D8CubeTexture*>(texture)->glName();
  }
  *target = GL_TEXTURE_2D;
  return static_cast<D3D8Texture*>(texture)->glName();
}

// World matrices take the 256 state values from 256 to 511, and state - 256 is the index into the
// world array; D3DTS_WORLD is the first of them.
bool isWorld(D3DTRANSFORMSTATETYPE state) { return state >= 256 && state < 512; }
bool isTexture(D3DTRANSFORMSTATETYPE state) { return state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7; }

}  // namespace

// Stores the matrix and marks what depends on it; nothing is sent to GL here. The new matrix is
// not compared with the old, so setting the same one again still marks its groups.
HRESULT D3D8Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (matrix == nullptr || sysShouldFail("SetTransform")) return D3DERR_INVALIDCALL;
  d3d8Counters().transformCalls++;
  if (isWorld(state)) {
    world[state - 256] = *matrix;
    // Set for any world matrix, while the world group below follows matrix 0 alone. State 259, for
    // example, writes world[3] and raises this flag without bumping a group.
    worldsDirty = true;
    if (state == D3DTS_WORLD) bump(kGroupWorld);
  } else if (state == D3DTS_VIEW) {
    view = *matrix;
    bump(kGroupView);
    bump(kGroupWorld);   // world-view
    bump(kGroupLights);  // lights are given in world space
  } else if (state == D3DTS_PROJECTION) {
    projection = *matrix;
    bump(kGroupProjection);
  } else if (isTexture(state)) {
    textureMatrix[state - D3DTS_TEXTURE0] = *matrix;
    bump(kGroupTexMatrix);
  } else {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT D3D8Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (matrix == nullptr) return D3DERR_INVALIDCALL;
  if (isWorld(state)) {
    *matrix = world[state - 256];
  } else if (state == D3DTS_VIEW) {
    *matrix = view;
  } else if (state == D3DTS_PROJECTION) {
    *matrix = projection;
  } else if (isTexture(state)) {
    *matrix = textureMatrix[state - D3DTS_TEXTURE0];
  } else {
    // The output is left untouched on this path, so a caller must check the result before reading
    // it.
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT D3D8Device::SetMaterial(const D3DMATERIAL8* wanted) {
  if (wanted == nullptr) return D3DERR_INVALIDCALL;
  material = *wanted;
  bump(kGroupMaterial);
  d3d8Counters().otherStateCalls++;
  return D3D_OK;
}

HRESULT D3D8Device::GetMaterial(D3DMATERIAL8* result) {
  if (result == nullptr) return D3DERR_INVALIDCALL;
  *result = material;
  return D3D_OK;
}

HRESULT D3D8Device::SetLight(DWORD index, const D3DLIGHT8* light) {
  if (light == nullptr || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) {
    return D3DERR_INVALIDCALL;
  }
  // A directional light has no position to measure from, so its range is not checked.
  if (light->Type != D3DLIGHT_DIRECTIONAL && light->Range < 0.0f) return D3DERR_INVALIDCALL;
  // Bounds the growth below: lights are kept in an array indexed directly, so the highest index
  // decides its size, at most 65536 slots.
  if (index >= 0x10000) return D3DERR_INVALIDCALL;
  // Growing fills the gap with unset slots. Setting light 5 first makes six slots, of which only
  // number 5 counts as set; the getters refuse the others.
  if (index >= lights.size()) lights.resize(index + 1);
  // Must be worked out before the slot is overwritten, since it compares the new type with the
  // stored one.
  const bool typeChanged = !lights[index].set || lights[index].light.Type != light->Type;
  lights[index].light = *light;
  lights[index].set = true;
  // The program key is touched only when an enabled light changes type. Colours, positions and the
  // like travel through the lights group, and a disabled light marks the key later, when
  // LightEnable turns it on.
  if (typeChanged && lights[index].enabled) keyDirty = true;
  bump(kGroupLights);
  d3d8Counters().otherStateCalls++;
  return D3D_OK;
}

HRESULT D3D8Device::GetLight(DWORD index, D3DLIGHT8* light) {
  if (light == nullptr || index >= lights.size() || !lights[index].set) return D3DERR_INVALIDCALL;
  *light = lights[index].light;
  return D3D_OK;
}

// Switches a light on or off, creating it if needed. Disabling an index that was never set also
// creates the default light, after which GetLight and GetLightEnable succeed for it.
HRESULT D3D8Device::LightEnable(DWORD index, BOOL enable) {
  if (index >= 0x10000) return D3DERR_INVALIDCALL;
  if (index >= lights.size()) lights.resize(index + 1);
  // The reference is taken after the resize, which may move the slots and would leave an earlier
  // one dangling.
  LightSlot& slot = lights[index];
  if (!slot.set) {
    // Enabling a light never set gives Direct3D's default light: white,
    // directional, shining along +z.
    slot.light = D3DLIGHT8{};
    slot.light.Type = D3DLIGHT_DIRECTIONAL;
    slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    slot.light.Direction = {0.0f, 0.0f, 1.0f};
    slot.set = true;
  }
  // Compared before the flag is overwritten, so only a real switch marks the key. The test against
  // FALSE makes any non-zero BOOL count as true.
  if (slot.enabled != (enable != FALSE)) keyDirty = true;
  slot.enabled = enable != FALSE;
  bump(kGroupLights);
  d3d8Counters().otherStateCalls++;
  return D3D_OK;
}

HRESULT D3D8Device::GetLightEnable(DWORD index, BOOL* enable) {
  if (enable == nullptr || index >= lights.size() || !lights[index].set) return D3DERR_INVALIDCALL;
  *enable = lights[index].enabled ? TRUE : FALSE;
  return D3D_OK;
}

HRESULT D3D8Device::SetClipPlane(DWORD index, const float* plane) {
  if (plane == nullptr || index >= 8 || sysShouldFail("SetClipPlane")) return D3DERR_INVALIDCALL;
  // Copies one whole stored row, so the caller's pointer must reach that many floats.
  std::memcpy(clipPlanes[index], plane, sizeof(clipPlanes[index]));
  bump(kGroupClipPlanes);
  d3d8Counters().otherStateCalls++;
  return D3D_OK;
}

HRESULT D3D8Device::GetClipPlane(DWORD index, float* plane) {
  if (plane == nullptr || index >= 8) return D3DERR_INVALIDCALL;
  std::memcpy(plane, clipPlanes[index], sizeof(clipPlanes[index]));
  return D3D_OK;
}

// Which part of the pipeline a render state feeds: the program's key, a
// uniform group or a group of raster state.
void D3D8Device::markState(D3DRENDERSTATETYPE state) {
  // SetRenderState calls this only when a value has changed. A state added to the drawing code
  // needs a case here, or a change to it will not reach the next draw.
  switch (state) {
    case D3DRS_LIGHTING:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_LOCALVIEWER:
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_SPECULARENABLE:
    case D3DRS_FOGENABLE:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_SHADEMODE:
    case D3DRS_VERTEXBLEND:
    case D3DRS_INDEXEDVERTEXBLENDENABLE:
    case D3DRS_POINTSPRITEENABLE:
    // These states change which program is needed, not just the numbers fed to it, so they mark
    // the key.
    case D3DRS_POINTSCALEENABLE: keyDirty = true; break;
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSIZE_MAX:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C: bump(kGroupPoints); break;
    case D3DRS_AMBIENT: bump(kGroupMaterial); break;
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY: bump(kGroupFog); break;
    case D3DRS_TEXTUREFACTOR:
    // The alpha reference is a plain uniform, while the alpha test's switch and function are in
    // the key above; a changing reference therefore does not mark the key.
    case D3DRS_ALPHAREF: bump(kGroupPixel); break;
    // The one state that feeds all three: the program's key, the plane uniforms and GL's clip
    // distance switches.
    case D3DRS_CLIPPLANEENABLE:
      keyDirty = true;
      bump(kGroupClipPlanes);
      rasterDirty |= kRasterClip;
      break;
    case D3DRS_ZENABLE:
    case D3DRS_ZFUNC:
    case D3DRS_ZWRITEENABLE: rasterDirty |= kRasterDepth; break;
    case D3DRS_ZBIAS: rasterDirty |= kRasterBias; break;
    case D3DRS_CULLMODE: rasterDirty |= kRasterCull; break;
    case D3DRS_FILLMODE: rasterDirty |= kRasterFill; break;
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP: rasterDirty |= kRasterBlend; break;
    case D3DRS_COLORWRITEENABLE: rasterDirty |= kRasterColourMask; break;
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK: rasterDirty |= kRasterStencil; break;
    default: break;  // states the layer does not draw with
  }
}

HRESULT D3D8Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  d3d8Counters().renderStateCalls++;
  // A repeated value marks nothing. Code that changes GL state behind the render states must
  // therefore mark the raster group itself, as setting the same value again will not restore it.
  if (renderStates[state] == value) return D3D_OK;
  renderStates[state] = value;
  markState(state);
  return D3D_OK;
}

HRESULT D3D8Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (value == nullptr || state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  *value = renderStates[state];
  return D3D_OK;
}

// Binds a texture to a stage and works out what the swap makes stale. All refusals come before the
// first change, so a failed call leaves the old texture bound and its reference held.
HRESULT D3D8Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  if (stage >= D3D8_MAX_TEXTURE_STAGES || sysShouldFail("SetTexture")) return D3DERR_INVALIDCALL;
  d3d8Counters().textureCalls++;
  // Setting the texture already bound takes no second reference, since the stage holds exactly
  // one.
  if (textures[stage] == texture) return D3D_OK;
  if (texture != nullptr && texture->GetType() != D3DRTYPE_TEXTURE && texture->GetType() != D3DRTYPE_CUBETEXTURE) {
    return D3DERR_INVALIDCALL;
  }
  GLenum target = GL_TEXTURE_2D;
  const GLuint name = texture != nullptr ? glTextureOf(texture, &target) : 0;
  // System-memory textures cannot be sampled.
  if (texture != nullptr && name == 0) return D3DERR_INVALIDCALL;
  // Read before textures[stage] is replaced, because stageTextureKind looks at that array; the
  // same call after the swap gives the new kind.
  const StageTexture before = stageTextureKind(stage);
  if (textures[stage] != nullptr) {
    GLenum previousTarget = GL_TEXTURE_2D;
    glTextureOf(textures[stage], &previousTarget);
    // A GL texture unit has a separate binding for each target, so binding a 2D texture would
    // leave an old cube map bound beside it. With a null texture the target stays 2D, so removing
    // a cube map also clears the cube binding here.
    if (previousTarget != target) gl.bindTexture(stage, previousTarget, 0);
  }
  // The stage owns a reference to its texture. The new one is taken before the old one is dropped,
  // and the old texture's target was read above while it was still certain to exist.
  if (texture != nullptr) texture->AddRef();
  if (textures[stage] != nullptr) textures[stage]->Release();
  textures[stage] = texture;
  gl.bindTexture(stage, target, name);
  const StageTexture after = stageTextureKind(stage);
  // The key depends on the kind of texture, not on which one it is: swapping one ordinary 2D
  // texture for another keeps the key, while going from 2D to cube or to none marks it.
  if (before != after) keyDirty = true;
  // Depth textures compare, and the stage uniforms scale their references
  // by their format.
  if (before == StageTexture::depth || after == StageTexture::depth) {
    samplerDirty[stage] = true;
    bump(kGroupStages);
  }
  return D3D_OK;
}

HRESULT D3D8Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  if (texture == nullptr || stage >= D3D8_MAX_TEXTURE_STAGES) return D3DERR_INVALIDCALL;
  *texture = textures[stage];
  // The caller receives a reference of its own and must release it.
  if (*texture != nullptr) (*texture)->AddRef();
  return D3D_OK;
}

// Sorts each changed value by its consumer: the stage's sampler object, the stage uniforms or the
// program key.
HRESULT D3D8Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= D3D8_MAX_TEXTURE_STAGES || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
  d3d8Counters().textureStageCalls++;
  if (stageStates[stage][type] == value) return D3D_OK;
  stageStates[stage][type] = value;
  switch (type) {
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_ADDRESSW:
    case D3DTSS_BORDERCOLOR:
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
    case D3DTSS_MIPFILTER:
    case D3DTSS_MIPMAPLODBIAS:
    case D3DTSS_MAXMIPLEVEL:
    case D3DTSS_MAXANISOTROPY:
      samplerDirty[stage] = true;
      break;
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET:
      bump(kGroupStages);
      break;
    // Whatever is not listed above marks the key, so a type without a case costs a key rebuild and
    // does not go unnoticed.
    default:
      keyDirty = true;
      break;
  }
  return D3D_OK;
}

HRESULT D3D8Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (value == nullptr || stage >= D3D8_MAX_TEXTURE_STAGES || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
  *value = stageStates[stage][type];
  return D3D_OK;
}

// Brings one stage's sampler object in line with its states. Wrap, border, filter and level
// settings are all rewritten, while anisotropy and comparison are sent only when they differ from
// the remembered values.
void D3D8Device::applySampler(DWORD stage) {
  const DWORD* ts = stageStates[stage];
  const GLuint s = samplers[stage];
  const bool mirrorClamp = features.mirrorClamp;
  glSamplerParameteri(s, GL_TEXTURE_WRAP_S, addressMode(ts[D3DTSS_ADDRESSU], mirrorClamp));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_T, addressMode(ts[D3DTSS_ADDRESSV], mirrorClamp));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_R, addressMode(ts[D3DTSS_ADDRESSW], mirrorClamp));
  const DWORD border = ts[D3DTSS_BORDERCOLOR];
  // The border colour is packed as alpha, red, green, blue from the top byte down, and GL wants
  // red first. 0x80FF0000 becomes 1, 0, 0 with alpha 128/255, about 0.5.
  const float colour[4] = {((border >> 16) & 0xFF) / 255.0f, ((border >> 8) & 0xFF) / 255.0f, (border & 0xFF) / 255.0f,
                           ((border >> 24) & 0xFF) / 255.0f};
  glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, colour);
  const DWORD mag = ts[D3DTSS_MAGFILTER];
  glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, mag == D3DTEXF_NONE || mag == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
  glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minificationFilter(ts[D3DTSS_MINFILTER], ts[D3DTSS_MIPFILTER]));
  float bias;
  // The DWORD carries the bits of a float, so they are copied and not converted: 0xBF800000 means
  // -1.0, where a cast would give a number above three billion.
  std::memcpy(&bias, &ts[D3DTSS_MIPMAPLODBIAS], sizeof(bias));
  glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, bias);
  // MAXMIPLEVEL names the largest level used.
  glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, static_cast<float>(ts[D3DTSS_MAXMIPLEVEL]));
  applyAnisotropy(stage);
  // A depth texture answers with the comparison of the coordinate's depth
  // against its own (lit where not farther).
  const bool depth = stageTextureKind(stage) == StageTexture::depth;
  // samplerCompares remembers what the sampler object was last told, so the two calls run only
  // when the stage moves between depth and other textures. SetTexture marks the sampler dirty on
  // exactly those moves.
  if (depth != samplerCompares[stage]) {
    glSamplerParameteri(s, GL_TEXTURE_COMPARE_MODE, depth ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
    glSamplerParameteri(s, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    samplerCompares[stage] = depth;
  }
  samplerDirty[stage] = false;
}

// Only where the driver filters anisotropically (its caps offer it then),
// and only when the degree changed.
void D3D8Device::applyAnisotropy(DWORD stage) {
  if (!features.anisotropy) return;
  const DWORD* ts = stageStates[stage];
  const bool anisotropic = ts[D3DTSS_MINFILTER] == D3DTEXF_ANISOTROPIC || ts[D3DTSS_MAGFILTER] == D3DTEXF_ANISOTROPIC;
  // A stored degree of 0 is raised to 1, the lowest value GL accepts.
  const float asked = static_cast<float>(ts[D3DTSS_MAXANISOTROPY] == 0 ? 1 : ts[D3DTSS_MAXANISOTROPY]);
  // With 16 asked for and a driver limit of 8 the degree is 8. When neither filter is anisotropic
  // it goes back to 1, which switches off a degree set earlier.
  const float degree = anisotropic ? std::min(asked, features.maxAnisotropy) : 1.0f;
  if (degree == samplerAnisotropy[stage]) return;
  glSamplerParameterf(samplers[stage], GL_TEXTURE_MAX_ANISOTROPY, degree);
  samplerAnisotropy[stage] = degree;
}

// Classifies the bound texture for the key and the sampler. Cubes are sorted out first because the
// cast used to read the format is valid only for a D3D8Texture.
StageTexture D3D8Device::stageTextureKind(DWORD stage) const {
  IDirect3DBaseTexture8* texture = textures[stage];
  if (texture == nullptr) return StageTexture::none;
  if (texture->GetType() == D3DRTYPE_CUBETEXTURE) return StageTexture::cube;
  return isDepthFormat(static_cast<D3D8Texture*>(texture)->format()) ? StageTexture::depth : StageTexture::flat2D;
}

// GL state derived from the render states, applied by the groups that
// changed before a draw (Clear, Present and copies, which borrow GL state,
// mark what they touched).
void D3D8Device::applyRasterState() {
  const DWORD* rs = renderStates;
  // Each group resends all of its GL state from the stored render states, so it does not matter
  // which state in the group changed or how often.
  const uint32_t dirty = rasterDirty;
  if (dirty & kRasterDepth) applyDepth();
  if (dirty & kRasterBias) applyBias();
  if (dirty & kRasterCull) applyCull();
  if (dirty & kRasterFill) {
    switch (rs[D3DRS_FILLMODE]) {
      case D3DFILL_POINT: gl.polygonMode(GL_POINT); break;
      case D3DFILL_WIREFRAME: gl.polygonMode(GL_LINE); break;
      default: gl.polygonMode(GL_FILL); break;
    }
  }
  if (dirty & kRasterBlend) applyBlend();
  if (dirty & kRasterColourMask) {
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    gl.colorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                 (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
  }
  if (dirty & kRasterStencil) applyStencil();
  if (dirty & kRasterClip) {
    // Bit n of the state switches plane n: a value of 5 enables planes 0 and 2 and disables the
    // other six.
    for (GLuint plane = 0; plane < 8; ++plane) {
      gl.enable(GL_CLIP_DISTANCE0 + plane, (rs[D3DRS_CLIPPLANEENABLE] & (1u << plane)) != 0);
    }
  }
  rasterDirty = 0;
}

// Direct3D's depth test needs a depth buffer and ZENABLE.
void D3D8Device::applyDepth() {
  const DWORD* rs = renderStates;
  // The result depends on the attached depth buffer as well as on the render states, so a change
  // of depthStencil must mark this group and the stencil group too.
  const bool test = depthStencil != nullptr && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  gl.enable(GL_DEPTH_TEST, test);
  // Skipping the function while the test is off loses nothing: turning ZENABLE on marks this group
  // again, and the current ZFUNC is sent then.
  if (test) gl.depthFunc(compareFunction(rs[D3DRS_ZFUNC]));
  gl.depthMask(rs[D3DRS_ZWRITEENABLE] != 0);
}

void D3D8Device::applyBias() {
  const bool bias = renderStates[D3DRS_ZBIAS] != 0;
  // GL has a separate offset switch for each polygon mode, so all three are set together and the
  // bias holds whatever the fill mode is.
  gl.enable(GL_POLYGON_OFFSET_FILL, bias);
  gl.enable(GL_POLYGON_OFFSET_LINE, bias);
  gl.enable(GL_POLYGON_OFFSET_POINT, bias);
  // A larger ZBIAS should bring a surface nearer, and in GL nearer means a negative offset. ZBIAS
  // 3 gives -3 units, with a factor of 0 so that the slope of the polygon plays no part.
  if (bias) gl.polygonOffset(0.0f, -static_cast<float>(renderStates[D3DRS_ZBIAS]));
}

// Culling by on-screen winding: targets are drawn upside down, so an
// on-screen clockwise triangle is counter-clockwise for GL.
void D3D8Device::applyCull() {
  switch (renderStates[D3DRS_CULLMODE]) {
    case D3DCULL_CW:
      gl.enable(GL_CULL_FACE, true);
      // With GL's default front face, counter-clockwise, the triangles that look clockwise on
      // screen are GL's front faces, so culling CW drops the front.
      gl.cullFace(GL_FRONT);
      break;
    case D3DCULL_CCW:
      gl.enable(GL_CULL_FACE, true);
      gl.cullFace(GL_BACK);
      break;
    default: gl.enable(GL_CULL_FACE, false); break;
  }
}

void D3D8Device::applyBlend() {
  const DWORD* rs = renderStates;
  const bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
  gl.enable(GL_BLEND, blend);
  // Factors and equation are left stale while blending is off; enabling it marks the same group,
  // which brings them up to date.
  if (!blend) return;
  GLenum source = blendFactor(rs[D3DRS_SRCBLEND]), destination = blendFactor(rs[D3DRS_DESTBLEND]);
  // The two BOTH factors set the destination factor themselves.
  if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
    source = GL_SRC_ALPHA;
    destination = GL_ONE_MINUS_SRC_ALPHA;
  } else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) {
    source = GL_ONE_MINUS_SRC_ALPHA;
    destination = GL_SRC_ALPHA;
  }
  gl.blendFunc(source, destination);
  gl.blendEquation(blendEquation(rs[D3DRS_BLENDOP]));
}

void D3D8Device::applyStencil() {
  const DWORD* rs = renderStates;
  // Needs a depth buffer whose format really has stencil bits; otherwise the test stays off even
  // when the state asks for it.
  const bool stencil = rs[D3DRS_STENCILENABLE] && depthStencil != nullptr && depthStencil->formatInfo().stencil;
  gl.enable(GL_STENCIL_TEST, stencil);
  if (!stencil) return;
  // Only the low eight bits of the reference are used, so 0x1FF compares as 0xFF. The mask applies
  // to both the reference and the stored value.
  gl.stencilFunc(compareFunction(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF),
                 rs[D3DRS_STENCILMASK]);
  gl.stencilOp(stencilOperation(rs[D3DRS_STENCILFAIL]), stencilOperation(rs[D3DRS_STENCILZFAIL]),
               stencilOperation(rs[D3DRS_STENCILPASS]));
  // Separate from the mask given to stencilFunc: that one limits which bits are compared, this one
  // which bits are written.
  gl.stencilMask(rs[D3DRS_STENCILWRITEMASK]);
}
