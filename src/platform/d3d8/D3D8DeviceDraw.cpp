// Vertex input, the program key, uniform uploads and the draws.
#include <cmath>
#include <cstring>
#include <string>

#include "platform/d3d8/D3D8Device.h"
#include "platform/d3d8/D3D8Texture.h"
#include "platform/d3d8/ShaderGenerator.h"
#include "platform/d3d8/TestSeamState.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/FaultInjection.h"

namespace {

// Row-vector matrices as Direct3D multiplies them: a x b applies a first.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}

// The normal matrix of a row-vector transform: the inverse transpose of its
// 3 x 3 part (zero when singular).
void normalMatrix(const D3DMATRIX& m, float out[9]) {
  const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  if (det == 0.0f) {
    std::memset(out, 0, 9 * sizeof(float));
    return;
  }
  const float inv = 1.0f / det;
  // inverse = adjugate / det; its transpose is the cofactor matrix / det.
  const float cof[9] = {A, B, C, -(b * i - c * h), a * i - c * g, -(a * h - b * g), b * f - c * e, -(a * f - c * d),
                        a * e - b * d};
  for (int k = 0; k < 9; ++k) out[k] = cof[k] * inv;
}

D3DVECTOR transformPoint(const D3DVECTOR& p, const D3DMATRIX& m) {
  return {p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
          p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43};
}

D3DVECTOR transformDirection(const D3DVECTOR& v, const D3DMATRIX& m) {
  return {v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
          v.x * m._13 + v.y * m._23 + v.z * m._33};
}

void colourOf(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

float floatOf(DWORD bits) {
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

GLenum primitiveMode(D3DPRIMITIVETYPE type) {
  switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// Vertices (or indices) a primitive count takes; 0 for an unknown type.
UINT vertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
  switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
  }
}

const void* offsetPointer(UINT offset) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)); }

}  // namespace

HRESULT D3D8Device::SetVertexShader(DWORD code) {
  if (sysShouldFail("SetVertexShader")) return D3DERR_INVALIDCALL;
  d3d8Counters().otherStateCalls++;
  if (code == fvf && vertexFormat.valid) return D3D_OK;
  const VertexFormat parsed = parseVertexFormat(code);
  if (!parsed.valid) return D3DERR_INVALIDCALL;
  fvf = code;
  vertexFormat = parsed;
  keyDirty = arraysDirty = true;
  return D3D_OK;
}

HRESULT D3D8Device::GetVertexShader(DWORD* code) {
  if (code == nullptr) return D3DERR_INVALIDCALL;
  *code = fvf;
  return D3D_OK;
}

HRESULT D3D8Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) {
  if (streamNumber != 0 || sysShouldFail("SetStreamSource")) return D3DERR_INVALIDCALL;
  d3d8Counters().otherStateCalls++;
  auto* buffer = static_cast<D3D8VertexBuffer*>(streamData);
  if (buffer == stream && stride == streamStride) return D3D_OK;
  if (buffer != nullptr) buffer->AddRef();
  if (stream != nullptr) stream->Release();
  stream = buffer;
  streamStride = stride;
  arraysDirty = true;
  return D3D_OK;
}

HRESULT D3D8Device::SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertex) {
  if (sysShouldFail("SetIndices")) return D3DERR_INVALIDCALL;
  d3d8Counters().otherStateCalls++;
  auto* buffer = static_cast<D3D8IndexBuffer*>(indexData);
  baseVertexIndex = baseVertex;
  if (buffer == indices) return D3D_OK;
  if (buffer != nullptr) buffer->AddRef();
  if (indices != nullptr) indices->Release();
  indices = buffer;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices != nullptr ? indices->store.glName() : 0);
  return D3D_OK;
}

// The states that shape the program, in key form.
void D3D8Device::buildKey() {
  const DWORD* rs = renderStates;
  const VertexFormat& f = vertexFormat;
  ProgramKey k{};
  k.transformed = f.transformed;
  k.normal = f.normal;
  k.diffuse = f.diffuse;
  k.specular = f.specular;
  k.pointSize = f.pointSize;
  k.texSetCount = static_cast<uint8_t>(f.texSetCount);
  for (UINT set = 0; set < f.texSetCount; ++set) k.texSetSize[set] = static_cast<uint8_t>(f.texSetSize[set]);
  k.weightCount = static_cast<uint8_t>(f.weightCount);
  k.blendIndices = f.indices;
  if (!f.transformed) {
    // Blending uses the stored weights it asks for (fewer when the vertex
    // has fewer); no weights blends matrix 0 alone.
    const DWORD blend = rs[D3DRS_VERTEXBLEND];
    if (blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS) {
      k.vertexBlend = static_cast<uint8_t>(blend < f.weightCount ? blend : f.weightCount);
      if (k.vertexBlend == 0) k.vertexBlend = 4;
    } else if (blend == D3DVBF_0WEIGHTS) {
      k.vertexBlend = 4;
    }
    k.indexedBlend = k.vertexBlend != 0 && f.indices && rs[D3DRS_INDEXEDVERTEXBLENDENABLE] != FALSE;
  }
  // Normals and the eye vector shape texture generation as well as lighting.
  k.normalize = rs[D3DRS_NORMALIZENORMALS] != FALSE;
  k.localViewer = rs[D3DRS_LOCALVIEWER] != FALSE;
  k.lighting = rs[D3DRS_LIGHTING] != FALSE && !f.transformed;
  if (k.lighting) {
    for (const LightSlot& slot : lights) {
      if (!slot.enabled) continue;
      if (k.lightCount == 8) {
        if (!tracedLightLimit) OutputDebugStringA("d3d8: more than 8 lights enabled; the others are ignored\n");
        tracedLightLimit = true;
        break;
      }
      k.lightType[k.lightCount++] = static_cast<uint8_t>(slot.light.Type);
    }
    k.colorVertex = rs[D3DRS_COLORVERTEX] != FALSE;
    k.diffuseSource = static_cast<uint8_t>(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
    k.specularSource = static_cast<uint8_t>(rs[D3DRS_SPECULARMATERIALSOURCE]);
    k.ambientSource = static_cast<uint8_t>(rs[D3DRS_AMBIENTMATERIALSOURCE]);
    k.emissiveSource = static_cast<uint8_t>(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
  }
  k.specularEnable = rs[D3DRS_SPECULARENABLE] != FALSE;
  k.fog = rs[D3DRS_FOGENABLE] != FALSE;
  if (k.fog) {
    k.fogVertexMode = static_cast<uint8_t>(rs[D3DRS_FOGVERTEXMODE]);
    k.fogTableMode = static_cast<uint8_t>(rs[D3DRS_FOGTABLEMODE]);
    k.rangeFog = rs[D3DRS_RANGEFOGENABLE] != FALSE;
  }
  if (rs[D3DRS_ALPHATESTENABLE]) k.alphaFunc = static_cast<uint8_t>(rs[D3DRS_ALPHAFUNC]);
  k.flatShade = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  k.points = drawingPoints;
  if (drawingPoints) {
    k.pointSprite = rs[D3DRS_POINTSPRITEENABLE] != FALSE;
    k.pointScale = rs[D3DRS_POINTSCALEENABLE] != FALSE;
  }
  for (DWORD s = 0; s < D3D8_MAX_TEXTURE_STAGES; ++s) {
    const DWORD* ts = stageStates[s];
    StageKey& st = k.stage[s];
    st.colorOp = static_cast<uint8_t>(ts[D3DTSS_COLOROP]);
    if (st.colorOp == D3DTOP_DISABLE || st.colorOp == 0 || st.colorOp > D3DTOP_LERP) {
      st = StageKey{};
      st.colorOp = D3DTOP_DISABLE;
      break;
    }
    st.colorArg0 = static_cast<uint8_t>(ts[D3DTSS_COLORARG0]);
    st.colorArg1 = static_cast<uint8_t>(ts[D3DTSS_COLORARG1]);
    st.colorArg2 = static_cast<uint8_t>(ts[D3DTSS_COLORARG2]);
    st.alphaOp = static_cast<uint8_t>(ts[D3DTSS_ALPHAOP]);
    st.alphaArg0 = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG0]);
    st.alphaArg1 = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG1]);
    st.alphaArg2 = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG2]);
    st.resultArg = static_cast<uint8_t>(ts[D3DTSS_RESULTARG] == D3DTA_TEMP ? D3DTA_TEMP : D3DTA_CURRENT);
    st.texture = static_cast<uint8_t>(stageTextureKind(s));
    // A stage whose colour operation reads a missing texture ends the
    // cascade, as Direct3D's reference behaviour does.
    if (textures[s] == nullptr && stageColourReadsTexture(st)) {
      st = StageKey{};
      st.colorOp = D3DTOP_DISABLE;
      break;
    }
    const DWORD index = ts[D3DTSS_TEXCOORDINDEX];
    st.texCoordSet = static_cast<uint8_t>(index & 7);
    st.texCoordMode = static_cast<uint8_t>((index >> 16) & 3);
    const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
    st.transformCount = static_cast<uint8_t>(flags & 7) > 4 ? 4 : static_cast<uint8_t>(flags & 7);
    st.projected = (flags & D3DTTFF_PROJECTED) != 0;
  }
  key = k;
  keyDirty = false;
}

void D3D8Device::bindVertexArrays() {
  const VertexFormat& f = vertexFormat;
  const GLsizei stride = static_cast<GLsizei>(streamStride);
  glBindBuffer(GL_ARRAY_BUFFER, stream->store.glName());
  auto floats = [&](GLuint location, GLint size, UINT offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride, offsetPointer(offset));
  };
  for (GLuint location = 0; location < 16; ++location) glDisableVertexAttribArray(location);
  floats(0, f.transformed ? 4 : 3, f.positionOffset);
  if (f.weightCount > 0) floats(1, static_cast<GLint>(f.weightCount > 4 ? 4 : f.weightCount), f.weightOffset);
  if (f.indices) {
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, offsetPointer(f.indicesOffset));
  }
  if (f.normal) floats(3, 3, f.normalOffset);
  if (f.pointSize) floats(4, 1, f.pointSizeOffset);
  // Colours are D3DCOLOR: bytes B, G, R, A in memory.
  if (f.diffuse) {
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, offsetPointer(f.diffuseOffset));
  }
  if (f.specular) {
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, offsetPointer(f.specularOffset));
  }
  for (UINT set = 0; set < f.texSetCount; ++set) {
    floats(7 + set, static_cast<GLint>(f.texSetSize[set]), f.texSetOffset[set]);
  }
  arraysDirty = false;
}

void D3D8Device::uploadLights(const UniformLocations& u) {
  float diffuse[32] = {}, specular[32] = {}, ambient[32] = {}, position[24] = {}, direction[24] = {};
  float attenuation[32] = {}, spot[32] = {};
  int n = 0;
  for (const LightSlot& slot : lights) {
    if (!slot.enabled) continue;
    if (n == 8) break;
    const D3DLIGHT8& l = slot.light;
    std::memcpy(&diffuse[n * 4], &l.Diffuse, 16);
    std::memcpy(&specular[n * 4], &l.Specular, 16);
    std::memcpy(&ambient[n * 4], &l.Ambient, 16);
    // Lights are given in world space; the program lights in camera space.
    const D3DVECTOR p = transformPoint(l.Position, view);
    D3DVECTOR d = transformDirection(l.Direction, view);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f) d = {d.x / length, d.y / length, d.z / length};
    position[n * 3] = p.x;
    position[n * 3 + 1] = p.y;
    position[n * 3 + 2] = p.z;
    direction[n * 3] = d.x;
    direction[n * 3 + 1] = d.y;
    direction[n * 3 + 2] = d.z;
    attenuation[n * 4] = l.Attenuation0;
    attenuation[n * 4 + 1] = l.Attenuation1;
    attenuation[n * 4 + 2] = l.Attenuation2;
    attenuation[n * 4 + 3] = l.Range;
    spot[n * 4] = std::cos(l.Theta * 0.5f);
    spot[n * 4 + 1] = std::cos(l.Phi * 0.5f);
    spot[n * 4 + 2] = l.Falloff;
    ++n;
  }
  glUniform4fv(u.lightDiffuse, 8, diffuse);
  glUniform4fv(u.lightSpecular, 8, specular);
  glUniform4fv(u.lightAmbient, 8, ambient);
  glUniform3fv(u.lightPosition, 8, position);
  glUniform3fv(u.lightDirection, 8, direction);
  glUniform4fv(u.lightAttenuation, 8, attenuation);
  glUniform4fv(u.lightSpot, 8, spot);
}

// Sends the uniform groups that changed since this program last saw them.
void D3D8Device::uploadUniforms(FixedFunctionProgram& program) {
  const UniformLocations& u = program.uniforms();
  auto stale = [&](UniformGroup group) {
    if (program.uploadedVersion[group] == groupVersion[group]) return false;
    program.uploadedVersion[group] = groupVersion[group];
    return true;
  };
  if (stale(kGroupTransform)) {
    // Matrices go up unchanged: GLSL then sees their transposes, and
    // M^T * v equals Direct3D's v x M.
    const D3DMATRIX worldView = multiply(world[0], view);
    float normals[9];
    normalMatrix(worldView, normals);
    glUniformMatrix4fv(u.world, 1, GL_FALSE, &world[0].m[0][0]);
    glUniformMatrix4fv(u.worldView, 1, GL_FALSE, &worldView.m[0][0]);
    glUniformMatrix4fv(u.projection, 1, GL_FALSE, &projection.m[0][0]);
    glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, normals);
    float viewNormals[9];
    normalMatrix(view, viewNormals);
    glUniformMatrix4fv(u.view, 1, GL_FALSE, &view.m[0][0]);
    glUniformMatrix3fv(u.viewNormal, 1, GL_FALSE, viewNormals);
  }
  if (stale(kGroupStages)) uploadStageUniforms(u);
  if (stale(kGroupViewport)) {
    glUniform4f(u.viewport, static_cast<float>(viewport.X), static_cast<float>(viewport.Y),
                static_cast<float>(viewport.Width), static_cast<float>(viewport.Height));
    glUniform2f(u.depthRange, viewport.MinZ, viewport.MaxZ);
  }
  if (stale(kGroupTexMatrix)) glUniformMatrix4fv(u.texMatrix, 8, GL_FALSE, &textureMatrix[0].m[0][0]);
  if (stale(kGroupClipPlanes)) {
    // Disabled planes keep everything, whatever the driver does with
    // distances it was not asked to clip by.
    float planes[8][4];
    for (int i = 0; i < 8; ++i) {
      const bool enabled = (renderStates[D3DRS_CLIPPLANEENABLE] & (1u << i)) != 0;
      for (int k = 0; k < 4; ++k) planes[i][k] = enabled ? clipPlanes[i][k] : (k == 3 ? 1.0f : 0.0f);
    }
    glUniform4fv(u.clipPlane, 8, &planes[0][0]);
  }
  if (stale(kGroupMaterial)) {
    glUniform4fv(u.materialDiffuse, 1, &material.Diffuse.r);
    glUniform4fv(u.materialAmbient, 1, &material.Ambient.r);
    glUniform4fv(u.materialSpecular, 1, &material.Specular.r);
    glUniform4fv(u.materialEmissive, 1, &material.Emissive.r);
    glUniform1f(u.materialPower, material.Power);
    float ambient[4];
    colourOf(renderStates[D3DRS_AMBIENT], ambient);
    glUniform4fv(u.ambient, 1, ambient);
  }
  if (stale(kGroupLights)) uploadLights(u);
  if (stale(kGroupFog)) {
    glUniform4f(u.fogParams, floatOf(renderStates[D3DRS_FOGSTART]), floatOf(renderStates[D3DRS_FOGEND]),
                floatOf(renderStates[D3DRS_FOGDENSITY]), 0.0f);
    float fogColour[4];
    colourOf(renderStates[D3DRS_FOGCOLOR], fogColour);
    glUniform4fv(u.fogColor, 1, fogColour);
  }
  if (stale(kGroupPoints)) {
    glUniform3f(u.pointSize, floatOf(renderStates[D3DRS_POINTSIZE]), floatOf(renderStates[D3DRS_POINTSIZE_MIN]),
                floatOf(renderStates[D3DRS_POINTSIZE_MAX]));
    glUniform3f(u.pointScale, floatOf(renderStates[D3DRS_POINTSCALE_A]), floatOf(renderStates[D3DRS_POINTSCALE_B]),
                floatOf(renderStates[D3DRS_POINTSCALE_C]));
  }
  if (stale(kGroupPixel)) {
    float factor[4];
    colourOf(renderStates[D3DRS_TEXTUREFACTOR], factor);
    glUniform4fv(u.textureFactor, 1, factor);
    glUniform1f(u.alphaRef, static_cast<float>(renderStates[D3DRS_ALPHAREF] & 0xFF));
  }
}

// Bump matrices (column-major: the du column, then the dv column),
// luminance scale and offset, and the scale that turns a depth-compare
// reference in integer units into the 0..1 range of the depth texture.
void D3D8Device::uploadStageUniforms(const UniformLocations& u) {
  float bumpMatrix[32], luminance[16], depthScale[8];
  for (DWORD s = 0; s < D3D8_MAX_TEXTURE_STAGES; ++s) {
    const DWORD* ts = stageStates[s];
    bumpMatrix[s * 4] = floatOf(ts[D3DTSS_BUMPENVMAT00]);
    bumpMatrix[s * 4 + 1] = floatOf(ts[D3DTSS_BUMPENVMAT01]);
    bumpMatrix[s * 4 + 2] = floatOf(ts[D3DTSS_BUMPENVMAT10]);
    bumpMatrix[s * 4 + 3] = floatOf(ts[D3DTSS_BUMPENVMAT11]);
    luminance[s * 2] = floatOf(ts[D3DTSS_BUMPENVLSCALE]);
    luminance[s * 2 + 1] = floatOf(ts[D3DTSS_BUMPENVLOFFSET]);
    depthScale[s] = 1.0f;
    if (stageTextureKind(s) == StageTexture::depth) {
      const D3DFORMAT format = static_cast<D3D8Texture*>(textures[s])->format();
      const double bits = format == D3DFMT_D16 ? 16.0 : (format == D3DFMT_D32 ? 32.0 : 24.0);
      depthScale[s] = static_cast<float>(1.0 / (std::pow(2.0, bits) - 1.0));
    }
  }
  glUniformMatrix2fv(u.bumpMatrix, 8, GL_FALSE, bumpMatrix);
  glUniform2fv(u.bumpLuminance, 8, luminance);
  glUniform1fv(u.depthScale, 8, depthScale);
}

void D3D8Device::uploadWorldMatrices() {
  glBindBuffer(GL_UNIFORM_BUFFER, worldBuffer);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(world), world);
  worldsDirty = false;
}

HRESULT D3D8Device::prepareDraw(D3DPRIMITIVETYPE type) {
  if (!inScene || stream == nullptr || !vertexFormat.valid || streamStride == 0) return D3DERR_INVALIDCALL;
  const bool points = type == D3DPT_POINTLIST;
  if (points != drawingPoints) {
    drawingPoints = points;
    keyDirty = true;
  }
  if (keyDirty) buildKey();
  FixedFunctionProgram* program = programs.find(key);
  if (program == nullptr) return D3DERR_INVALIDCALL;
  if (program != currentProgram) {
    glUseProgram(program->id());
    currentProgram = program;
    d3d8Counters().programSwitches++;
  }
  uploadUniforms(*program);
  if (key.vertexBlend != 0 && worldsDirty) uploadWorldMatrices();
  if (rasterDirty) applyRasterState();
  for (DWORD stage = 0; stage < D3D8_MAX_TEXTURE_STAGES; ++stage) {
    if (samplerDirty[stage]) applySampler(stage);
  }
  if (arraysDirty) bindVertexArrays();
  return D3D_OK;
}

HRESULT D3D8Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  if (sysShouldFail("DrawPrimitive")) return D3DERR_INVALIDCALL;
  const UINT count = vertexCount(type, primitiveCount);
  if (count == 0 || primitiveCount == 0) return D3DERR_INVALIDCALL;
  const HRESULT ready = prepareDraw(type);
  if (FAILED(ready)) return ready;
  // The vertices must lie inside the buffer.
  const uint64_t end = (static_cast<uint64_t>(startVertex) + count) * streamStride;
  if (end > stream->store.size() || streamStride < vertexFormat.stride) return D3DERR_INVALIDCALL;
  if (!d3d8SkippingRasterWork()) {
    glDrawArrays(primitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
  }
  d3d8Counters().drawCalls++;
  d3d8Counters().primitives += primitiveCount;
  return D3D_OK;
}

HRESULT D3D8Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT /*minIndex*/, UINT /*numVertices*/,
                                         UINT startIndex, UINT primitiveCount) {
  if (sysShouldFail("DrawIndexedPrimitive")) return D3DERR_INVALIDCALL;
  const UINT count = vertexCount(type, primitiveCount);
  if (count == 0 || primitiveCount == 0 || indices == nullptr) return D3DERR_INVALIDCALL;
  const HRESULT ready = prepareDraw(type);
  if (FAILED(ready)) return ready;
  const UINT indexBytes = indices->indexSize();
  if ((static_cast<uint64_t>(startIndex) + count) * indexBytes > indices->store.size()) return D3DERR_INVALIDCALL;
  // Every index must name a vertex of the stream: GL would read past it.
  const uint64_t largest = static_cast<uint64_t>(indices->largestIndex(startIndex, count)) + baseVertexIndex;
  if ((largest + 1) * streamStride > stream->store.size() || streamStride < vertexFormat.stride) {
    return D3DERR_INVALIDCALL;
  }
  const GLenum indexType = indexBytes == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  if (!d3d8SkippingRasterWork()) {
    glDrawElementsBaseVertex(primitiveMode(type), static_cast<GLsizei>(count), indexType,
                             offsetPointer(startIndex * indexBytes), static_cast<GLint>(baseVertexIndex));
  }
  d3d8Counters().drawCalls++;
  d3d8Counters().primitives += primitiveCount;
  return D3D_OK;
}
