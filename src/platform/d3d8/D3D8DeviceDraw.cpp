// Vertex input, the program key, uniform uploads and the draws.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "platform/d3d8/D3D8Device.h"
#include "platform/d3d8/D3D8Texture.h"
#include "platform/d3d8/TestSeamState.h"
#include "platform/d3d8/WarmingDraws.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/LoadPhases.h"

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
  // The letters a to i name the 3 x 3 part row by row; translation in row 4 plays no part in how
  // normals turn.
  const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
  // Cofactors of the first row. They give the determinant by expansion along that row and serve
  // again as the first three entries of the result.
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  // A world matrix that flattens one axis to scale 0 ends here. Zeros go out instead of the
  // infinities a division would give.
  if (det == 0.0f) {
    std::memset(out, 0, 9 * sizeof(float));
    return;
  }
  const float inv = 1.0f / det;
  // inverse = adjugate / det; its transpose is the cofactor matrix / det.
  const float cof[9] = {A, B, C, -(b * i - c * h), a * i - c * g, -(a * h - b * g), b * f - c * e, -(a * f - c * d),
                        a * e - b * d};
  // For a scale of 2 along x alone, det is 2 and the diagonal cofactors are 1, 2, 2, so the
  // result's diagonal is 0.5, 1, 1: normals shrink where the shape stretches and stay
  // perpendicular to it.
  for (int k = 0; k < 9; ++k) out[k] = cof[k] * inv;
}

// Takes p with w = 1, so row 4 adds the translation. The resulting w is not worked out, which
// suits affine matrices such as a view but not a projection.
D3DVECTOR transformPoint(const D3DVECTOR& p, const D3DMATRIX& m) {
  return {p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
          p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43};
}

// Leaves out row 4, so moving the camera does not change a direction. A scale in m does change its
// length; uploadLights normalizes the result for that reason.
D3DVECTOR transformDirection(const D3DVECTOR& v, const D3DMATRIX& m) {
  return {v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
          v.x * m._13 + v.y * m._23 + v.z * m._33};
}

// Unpacks alpha, red, green, blue from the top byte down into r, g, b, a order: 0x80FF0000 becomes
// 1, 0, 0 and about 0.502.
void colourOf(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// Float states travel through the DWORD interface as their bit pattern, so the bits are copied,
// not converted: 0x3F800000 gives 1.0, where a cast would give 1065353216.
float floatOf(DWORD bits) {
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// Triangle lists take the default branch. Unknown types would too, but both draw calls turn those
// away first, when vertexCount returns 0.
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
  // Lists spend whole sets of vertices, strips and fans share them: 5 triangles take 15 vertices
  // as a list and 7 as a strip. Zero primitives of a strip still give 2, so callers test the
  // primitive count as well.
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

// With a buffer bound, GL reads its pointer arguments as byte offsets into that buffer.
const void* offsetPointer(UINT offset) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)); }

// A vec4 uniform (array) the program has; one it lacks costs no call.
void uniform4(GLint location, GLsizei count, const float* values) {
  if (location >= 0) glUniform4fv(location, count, values);
}

}  // namespace

HRESULT D3D8Device::SetVertexShader(DWORD code) {
  if (sysShouldFail("SetVertexShader")) return D3DERR_INVALIDCALL;
  d3d8Counters().otherStateCalls++;
  // fvf starts at 0 before a layout has been parsed, so equal codes alone do not prove that
  // vertexLayout belongs to this one.
  if (code == fvf && vertexLayout.valid) return D3D_OK;
  const FvfLayout parsed = parseFvfLayout(code);
  // Checked before the members are assigned, so a refused code leaves the former FVF and layout in
  // force.
  if (!parsed.valid) return D3DERR_INVALIDCALL;
  fvf = code;
  vertexLayout = parsed;
  // The layout decides both the inputs of the generated program and, with the stride, which vertex
  // array serves, so the next draw looks up both again.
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
  // The new buffer is held before the old one is let go. They can be the same buffer with another
  // stride, and releasing first could then drop its last reference.
  if (buffer != nullptr) buffer->AddRef();
  if (stream != nullptr) stream->Release();
  stream = buffer;
  streamStride = stride;
  // The stride is part of the vertex array's key and the buffer is what its attributes point into,
  // so a change of either sends the next draw through bindVertexArray.
  arraysDirty = true;
  return D3D_OK;
}

HRESULT D3D8Device::SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertex) {
  if (sysShouldFail("SetIndices")) return D3DERR_INVALIDCALL;
  d3d8Counters().otherStateCalls++;
  auto* buffer = static_cast<D3D8IndexBuffer*>(indexData);
  // Stored before the test for the same buffer, because a caller may change the base alone.
  // Nothing needs marking dirty: the base is passed with the draw, and bindIndexBuffer compares
  // buffer names at each indexed draw.
  baseVertexIndex = baseVertex;
  if (buffer == indices) return D3D_OK;
  if (buffer != nullptr) buffer->AddRef();
  if (indices != nullptr) indices->Release();
  indices = buffer;
  return D3D_OK;
}

// The states that shape the program, in key form.
void D3D8Device::buildKey(ProgramKey& k) {
  const DWORD* rs = renderStates;
  const FvfLayout& f = vertexLayout;
  // Starting from a fresh key leaves fields that the branches below skip at their defaults, so
  // states that have no effect do not make two keys differ.
  k = ProgramKey{};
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
    // These three values equal their number of weights, so the state can be compared with
    // weightCount directly: a request for 3 on a vertex that stores 2 gives 2.
    if (blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS) {
      k.vertexBlend = static_cast<uint8_t>(blend < f.weightCount ? blend : f.weightCount);
      // In the key, 4 means blending by matrix 0 alone, while 0 means no blending. prepareDraw
      // uploads the world matrices for the former and not for the latter.
      if (k.vertexBlend == 0) k.vertexBlend = 4;
    } else if (blend == D3DVBF_0WEIGHTS) {
      k.vertexBlend = 4;
    }
    // Depends on vertexBlend as settled just above; without indices in the vertex the render state
    // has no effect.
    k.indexedBlend = k.vertexBlend != 0 && f.indices && rs[D3DRS_INDEXEDVERTEXBLENDENABLE] != FALSE;
  }
  // Normals and the eye vector shape texture generation as well as lighting.
  k.normalize = rs[D3DRS_NORMALIZENORMALS] != FALSE;
  k.localViewer = rs[D3DRS_LOCALVIEWER] != FALSE;
  k.lighting = rs[D3DRS_LIGHTING] != FALSE && !f.transformed;
  // Light types and material sources enter the key of lit draws alone, so changing them while
  // lighting is off does not ask for another program.
  if (k.lighting) {
    for (const LightSlot& slot : lights) {
      if (!slot.enabled) continue;
      // Reached by the ninth enabled light. The flag keeps the message from repeating whenever the
      // key is rebuilt.
      if (k.lightCount == 8) {
        if (!tracedLightLimit) OutputDebugStringA("d3d8: more than 8 lights enabled; the others are ignored\n");
        tracedLightLimit = true;
        break;
      }
      // Types are stored in slot order, skipping disabled slots. uploadLights walks the slots the
      // same way, so entry n here and entry n of the uniform arrays describe the same light;
      // change both loops together.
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
  // The reference value is left out of the key and sent as a uniform, so changing it needs no new
  // program.
  if (rs[D3DRS_ALPHATESTENABLE]) k.alphaFunc = static_cast<uint8_t>(rs[D3DRS_ALPHAFUNC]);
  k.flatShade = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  // prepareDraw sets drawingPoints before the key is built. The point states are read for point
  // lists alone and so cannot split the programs of other primitives.
  k.points = drawingPoints;
  if (drawingPoints) {
    k.pointSprite = rs[D3DRS_POINTSPRITEENABLE] != FALSE;
    k.pointScale = rs[D3DRS_POINTSCALEENABLE] != FALSE;
  }
  // Records just whether some plane is on. Which ones are on reaches the program through the plane
  // values in uploadUniforms, so switching from plane 0 to plane 1 keeps the program.
  k.clipping = rs[D3DRS_CLIPPLANEENABLE] != 0 && !f.transformed;
  for (DWORD s = 0; s < D3D8_MAX_TEXTURE_STAGES; ++s) {
    const DWORD* ts = stageStates[s];
    StageKey& st = k.stage[s];
    st.colorOp = static_cast<uint8_t>(ts[D3DTSS_COLOROP]);
    st.colorArg0 = static_cast<uint8_t>(ts[D3DTSS_COLORARG0]);
    st.colorArg1 = static_cast<uint8_t>(ts[D3DTSS_COLORARG1]);
    st.colorArg2 = static_cast<uint8_t>(ts[D3DTSS_COLORARG2]);
    st.alphaOp = static_cast<uint8_t>(ts[D3DTSS_ALPHAOP]);
    st.alphaArg0 = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG0]);
    st.alphaArg1 = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG1]);
    st.alphaArg2 = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG2]);
    st.resultArg = static_cast<uint8_t>(ts[D3DTSS_RESULTARG] == D3DTA_TEMP ? D3DTA_TEMP : D3DTA_CURRENT);
    st.texture = static_cast<uint8_t>(stageTextureKind(s));
    // The low bits pick a coordinate set and the upper half a generation mode: 0x00020001 gives
    // set 1 and mode 2.
    const DWORD index = ts[D3DTSS_TEXCOORDINDEX];
    st.texCoordSet = static_cast<uint8_t>(index & 7);
    st.texCoordMode = static_cast<uint8_t>((index >> 16) & 3);
    const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
    // The count sits in the low three bits, apart from the projected flag: D3DTTFF_COUNT3 with
    // D3DTTFF_PROJECTED gives 3 and true. Counts above 4 are held at 4, the most a coordinate has.
    st.transformCount = static_cast<uint8_t>(flags & 7) > 4 ? 4 : static_cast<uint8_t>(flags & 7);
    st.projected = (flags & D3DTTFF_PROJECTED) != 0;
  }
  // Comes last, when the fields are filled in, because selectProgram compares and looks up the key
  // in the form it has here.
  k.canonicalize();
}

// The vertex array of the stream's layout, pointing into the stream's buffer.
void D3D8Device::bindVertexArray() {
  // Stride in the upper half, FVF in the lower: stride 32 with FVF 0x112 gives 0x0000002000000112.
  const uint64_t layout = (static_cast<uint64_t>(streamStride) << 32) | fvf;
  // The two slots spare a hash lookup when draws alternate between two layouts. With B, A in the
  // slots, a request for A just swaps them. A request for C swaps to A, B and then overwrites A,
  // so the layout drawn longer ago is the one that leaves.
  if (lastLayouts[0] != layout) {
    std::swap(lastLayouts[0], lastLayouts[1]);
    std::swap(lastArrays[0], lastArrays[1]);
    if (lastLayouts[0] != layout || lastArrays[0] == nullptr) {
      lastLayouts[0] = layout;
      // Creates an empty entry, with name 0, for a new layout. Pointers to unordered_map elements
      // survive rehashing, so the slots stay good until the map is cleared, and
      // releaseVertexArrays resets them at that point.
      lastArrays[0] = &vertexArrays[layout];
    }
  }
  VertexArray& array = *lastArrays[0];
  // Which attributes are enabled is stored in the vertex array and depends on the FVF alone, which
  // is part of the map key, so it is set once at creation.
  if (array.name == 0) {
    glGenVertexArrays(1, &array.name);
    gl.bindVertexArray(array.name);
    const FvfLayout& f = vertexLayout;
    glEnableVertexAttribArray(0);
    if (f.weightCount > 0) glEnableVertexAttribArray(1);
    if (f.indices) glEnableVertexAttribArray(2);
    if (f.normal) glEnableVertexAttribArray(3);
    if (f.pointSize) glEnableVertexAttribArray(4);
    if (f.diffuse) glEnableVertexAttribArray(5);
    if (f.specular) glEnableVertexAttribArray(6);
    for (UINT set = 0; set < f.texSetCount; ++set) glEnableVertexAttribArray(7 + set);
  }
  gl.bindVertexArray(array.name);
  // Buffers of one layout share an array, which is pointed anew when the stream's store differs.
  // The comparison by name relies on deleteBufferStore clearing the names of deleted buffers,
  // since GL may hand them out again.
  if (array.arrayBuffer != stream->store->glName()) pointAttributes(array);
  currentArray = &array;
  arraysDirty = false;
}

void D3D8Device::pointAttributes(VertexArray& array) {
  const FvfLayout& f = vertexLayout;
  const GLsizei stride = static_cast<GLsizei>(streamStride);
  // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at the time of the call, in
  // the vertex array bound at that time. Both bindings must therefore be in place before the first
  // pointer is set.
  array.arrayBuffer = stream->store->glName();
  gl.bindBuffer(GL_ARRAY_BUFFER, array.arrayBuffer);
  auto floats = [&](GLuint location, GLint size, UINT offset) {
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride, offsetPointer(offset));
  };
  // Transformed vertices carry a fourth value, the reciprocal of w. For the others GL fills in w =
  // 1. The locations here must match those enabled in bindVertexArray.
  floats(0, f.transformed ? 4 : 3, f.positionOffset);
  // A vertex attribute has four components at most, so a fifth stored weight is not passed on.
  if (f.weightCount > 0) floats(1, static_cast<GLint>(f.weightCount > 4 ? 4 : f.weightCount), f.weightOffset);
  // Not normalized: the byte 3 must arrive as 3.0 to pick a matrix, not as 3/255.
  if (f.indices) glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, offsetPointer(f.indicesOffset));
  if (f.normal) floats(3, 3, f.normalOffset);
  if (f.pointSize) floats(4, 1, f.pointSizeOffset);
  // Colours are D3DCOLOR: bytes B, G, R, A in memory.
  if (f.diffuse) glVertexAttribPointer(5, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, offsetPointer(f.diffuseOffset));
  if (f.specular) glVertexAttribPointer(6, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, offsetPointer(f.specularOffset));
  for (UINT set = 0; set < f.texSetCount; ++set) {
    floats(7 + set, static_cast<GLint>(f.texSetSize[set]), f.texSetOffset[set]);
  }
}

// The index buffer belongs to the vertex array bound for the draw.
void D3D8Device::bindIndexBuffer() {
  // Needs currentArray set and bound, so it runs after prepareDraw. GL keeps the element buffer
  // binding inside the vertex array, which is why the last name is remembered per array.
  const GLuint name = indices->store->glName();
  if (currentArray->elementBuffer == name) return;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
  currentArray->elementBuffer = name;
}

void D3D8Device::uploadLights(const UniformLocations& u) {
  // Every lit program reads the lights' ambient colours; unlit ones none.
  if (u.lightAmbient < 0) return;
  // Zeroed, because eight entries are sent however many lights are on; the unused ones go up as
  // zeros.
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
    // A direction of zero length, as a point light may have, stays zero instead of being divided
    // into NaNs.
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
    // Theta and Phi are full cone angles, so half of each is the angle from the axis: a Phi of 90
    // degrees gives cos 45, about 0.707. Cosines fall as angles grow, so the inner cone has the
    // larger value.
    spot[n * 4] = std::cos(l.Theta * 0.5f);
    spot[n * 4 + 1] = std::cos(l.Phi * 0.5f);
    spot[n * 4 + 2] = l.Falloff;
    ++n;
  }
  uniform4(u.lightDiffuse, 8, diffuse);
  uniform4(u.lightSpecular, 8, specular);
  uniform4(u.lightAmbient, 8, ambient);
  if (u.lightPosition >= 0) glUniform3fv(u.lightPosition, 8, position);
  if (u.lightDirection >= 0) glUniform3fv(u.lightDirection, 8, direction);
  uniform4(u.lightAttenuation, 8, attenuation);
  uniform4(u.lightSpot, 8, spot);
}

// The viewport, and the scales and offsets of the generated programs' snap
// of a target position to the 1/16-pixel grid (ShaderGenerator.cpp), worked
// out in double: Direct3D's x, y over w to grid units (the target position
// times 16, the flip of y, the half for rounding and the half pixel of the
// shift), a grid point to GL's x, y over w (less the last 1/256 pixel of the
// shift), and the shift alone for a position behind the eye.
void D3D8Device::uploadViewportUniforms(const UniformLocations& u) {
  // For a 640 x 480 viewport at 0, 0, clipToGrid is 5120, -3840, 5128.5, 3848.5. The left edge,
  // x/w = -1, lands on 8.5, which rounds down to 8 sixteenths: the half-pixel shift.
  const double x = viewport.X, y = viewport.Y, width = viewport.Width, height = viewport.Height;
  if (u.viewport >= 0) {
    glUniform4f(u.viewport, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                static_cast<float>(height));
  }
  if (u.depthRange >= 0) glUniform2f(u.depthRange, viewport.MinZ, viewport.MaxZ);
  constexpr double kLastStep = 1.0 / 256.0, kShift = 0.5 - kLastStep;
  if (u.clipToGrid >= 0) {
    glUniform4f(u.clipToGrid, static_cast<float>(8.0 * width), static_cast<float>(-8.0 * height),
                static_cast<float>(8.0 * width + 16.0 * x + 8.5), static_cast<float>(8.0 * height + 16.0 * y + 8.5));
  }
  if (u.gridToClip >= 0) {
    // Both scales are positive: y was flipped on the way to the grid and is not flipped back,
    // since row 0 of the target is the top of the picture. At width 640, grid 8 maps to 1/640 - 1,
    // less the last step.
    glUniform4f(u.gridToClip, static_cast<float>(1.0 / (8.0 * width)), static_cast<float>(1.0 / (8.0 * height)),
                static_cast<float>(-2.0 * (x + kLastStep) / width - 1.0),
                static_cast<float>(-2.0 * (y + kLastStep) / height - 1.0));
  }
  if (u.shiftBehindEye >= 0) {
    // A pixel spans 2 / width in GL's x over w, hence the factor 2; at width 640 the shift is
    // about 0.00155.
    glUniform2f(u.shiftBehindEye, static_cast<float>(2.0 * kShift / width), static_cast<float>(2.0 * kShift / height));
  }
}

// Sends the uniform groups that changed since this program last saw them,
// to the uniforms the program has.
void D3D8Device::uploadUniforms(FixedFunctionProgram& program) {
  const UniformLocations& u = program.uniforms();
  auto stale = [&](UniformGroup group) {
    // GL keeps uniform values per program, so each program remembers the versions it was sent. If
    // the lights change while A is in use, B still holds the older version and catches up at its
    // next draw.
    if (program.uploadedVersion[group] == groupVersion[group]) return false;
    program.uploadedVersion[group] = groupVersion[group];
    return true;
  };
  // The three are evaluated before they are combined. Calling stale inside the || would stop at
  // the first true and leave the other versions unrecorded.
  const bool worldStale = stale(kGroupWorld), viewStale = stale(kGroupView);
  const bool projectionStale = stale(kGroupProjection);
  if (worldStale || viewStale || projectionStale) uploadTransforms(u, worldStale, viewStale, projectionStale);
  if (stale(kGroupStages)) uploadStageUniforms(u);
  if (stale(kGroupViewport)) uploadViewportUniforms(u);
  if (stale(kGroupTexMatrix) && u.texMatrix >= 0) glUniformMatrix4fv(u.texMatrix, 8, GL_FALSE, &textureMatrix[0].m[0][0]);
  if (stale(kGroupClipPlanes) && u.clipPlane >= 0) {
    // Disabled planes keep everything, whatever the driver does with
    // distances it was not asked to clip by.
    float planes[8][4];
    for (int i = 0; i < 8; ++i) {
      // One bit per plane: 0x5 enables planes 0 and 2. A disabled plane goes up as 0, 0, 0, 1,
      // whose distance for a point with w = 1 is 1, on the kept side.
      const bool enabled = (renderStates[D3DRS_CLIPPLANEENABLE] & (1u << i)) != 0;
      for (int k = 0; k < 4; ++k) planes[i][k] = enabled ? clipPlanes[i][k] : (k == 3 ? 1.0f : 0.0f);
    }
    glUniform4fv(u.clipPlane, 8, &planes[0][0]);
  }
  if (stale(kGroupMaterial)) {
    uniform4(u.materialDiffuse, 1, &material.Diffuse.r);
    uniform4(u.materialAmbient, 1, &material.Ambient.r);
    uniform4(u.materialSpecular, 1, &material.Specular.r);
    uniform4(u.materialEmissive, 1, &material.Emissive.r);
    if (u.materialPower >= 0) glUniform1f(u.materialPower, material.Power);
    // The global ambient colour travels with the material group, so a change of D3DRS_AMBIENT has
    // to bump kGroupMaterial to reach a program.
    float ambient[4];
    colourOf(renderStates[D3DRS_AMBIENT], ambient);
    uniform4(u.ambient, 1, ambient);
  }
  if (stale(kGroupLights)) uploadLights(u);
  if (stale(kGroupFog)) {
    if (u.fogParams >= 0) {
      glUniform4f(u.fogParams, floatOf(renderStates[D3DRS_FOGSTART]), floatOf(renderStates[D3DRS_FOGEND]),
                  floatOf(renderStates[D3DRS_FOGDENSITY]), 0.0f);
    }
    float fogColour[4];
    colourOf(renderStates[D3DRS_FOGCOLOR], fogColour);
    uniform4(u.fogColor, 1, fogColour);
  }
  if (stale(kGroupPoints) && u.pointSize >= 0) {
    glUniform3f(u.pointSize, floatOf(renderStates[D3DRS_POINTSIZE]), floatOf(renderStates[D3DRS_POINTSIZE_MIN]),
                floatOf(renderStates[D3DRS_POINTSIZE_MAX]));
    if (u.pointScale >= 0) {
      glUniform3f(u.pointScale, floatOf(renderStates[D3DRS_POINTSCALE_A]), floatOf(renderStates[D3DRS_POINTSCALE_B]),
                  floatOf(renderStates[D3DRS_POINTSCALE_C]));
    }
  }
  if (stale(kGroupPixel)) {
    float factor[4];
    colourOf(renderStates[D3DRS_TEXTUREFACTOR], factor);
    uniform4(u.textureFactor, 1, factor);
    // Sent as 0 to 255, not scaled to 0..1; bits above the low byte are ignored.
    if (u.alphaRef >= 0) glUniform1f(u.alphaRef, static_cast<float>(renderStates[D3DRS_ALPHAREF] & 0xFF));
  }
}

// Matrices go up unchanged: GLSL then sees their transposes, and M^T * v
// equals Direct3D's v x M. World-view and its normal matrix follow world 0
// and the view.
void D3D8Device::uploadTransforms(const UniformLocations& u, bool worldChanged, bool viewChanged,
                                  bool projectionChanged) {
  // World-view is rebuilt under this flag alone. A new view matrix must therefore bump kGroupWorld
  // along with kGroupView, and kGroupLights too, because uploadLights moves the lights by the
  // view.
  if (worldChanged) {
    if (u.world >= 0) glUniformMatrix4fv(u.world, 1, GL_FALSE, &world[0].m[0][0]);
    const D3DMATRIX worldView = multiply(world[0], view);
    if (u.worldView >= 0) glUniformMatrix4fv(u.worldView, 1, GL_FALSE, &worldView.m[0][0]);
    if (u.normalMatrix >= 0) {
      float normals[9];
      normalMatrix(worldView, normals);
      glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, normals);
    }
  }
  if (viewChanged) {
    if (u.view >= 0) glUniformMatrix4fv(u.view, 1, GL_FALSE, &view.m[0][0]);
    if (u.viewNormal >= 0) {
      float viewNormals[9];
      normalMatrix(view, viewNormals);
      glUniformMatrix3fv(u.viewNormal, 1, GL_FALSE, viewNormals);
    }
  }
  if (projectionChanged && u.projection >= 0) glUniformMatrix4fv(u.projection, 1, GL_FALSE, &projection.m[0][0]);
}

// Bump matrices (column-major: the du column, then the dv column),
// luminance scale and offset, and the scale that turns a depth-compare
// reference in integer units into the 0..1 range of the depth texture.
void D3D8Device::uploadStageUniforms(const UniformLocations& u) {
  if (u.bumpMatrix < 0 && u.bumpLuminance < 0 && u.depthScale < 0) return;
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
    // The cast below relies on this test, and the other stages keep a scale of 1. The scale
    // depends on the bound texture's format, so binding a different depth texture has to bump
    // kGroupStages.
    if (stageTextureKind(s) == StageTexture::depth) {
      const D3DFORMAT format = static_cast<D3D8Texture*>(textures[s])->format();
      // Formats other than D16 and D32 count as 24-bit. D16 gives 1 / 65535, so a reference of
      // 65535 becomes 1.0.
      const double bits = format == D3DFMT_D16 ? 16.0 : (format == D3DFMT_D32 ? 32.0 : 24.0);
      depthScale[s] = static_cast<float>(1.0 / (std::pow(2.0, bits) - 1.0));
    }
  }
  if (u.bumpMatrix >= 0) glUniformMatrix2fv(u.bumpMatrix, 8, GL_FALSE, bumpMatrix);
  if (u.bumpLuminance >= 0) glUniform2fv(u.bumpLuminance, 8, luminance);
  if (u.depthScale >= 0) glUniform1fv(u.depthScale, 8, depthScale);
}

void D3D8Device::uploadWorldMatrices() {
  // Sends the 256 matrices whole, 16384 bytes, even if one changed. The buffer is shared by the
  // programs, so a single flag does here instead of a version per program.
  gl.bindBuffer(GL_UNIFORM_BUFFER, worldBuffer);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(world), world);
  d3d8Counters().bytesUploaded += sizeof(world);
  worldsDirty = false;
}

// The program of the current key: looked up only when a state the key
// depends on changed, and only when the key itself changed.
void D3D8Device::selectProgram() {
  ProgramKey wanted;
  buildKey(wanted);
  // Cleared even if the lookup below yields no program. Draws then fail in prepareDraw without a
  // new attempt at each one, until a state the key depends on changes.
  keyDirty = false;
  // Catches states that were changed and set back before the draw, and changes that do not show in
  // the key.
  if (wanted == key && currentProgram != nullptr) return;
  key = wanted;
  bool built = false;
  currentProgram = programs.find(key, &built);
  // Tells the state cache about a program built just now before prepareDraw calls useProgram,
  // which decides by what the cache believes is current.
  if (built && currentProgram != nullptr) gl.programIsCurrent(currentProgram->id());
}

HRESULT D3D8Device::prepareDraw(D3DPRIMITIVETYPE type) {
  // The draw calls rely on these checks: they read the stream's store without testing it again,
  // and DrawIndexedPrimitive divides by the stride.
  if (!inScene || stream == nullptr || !vertexLayout.valid || streamStride == 0) return D3DERR_INVALIDCALL;
  const bool points = type == D3DPT_POINTLIST;
  if (points != drawingPoints) {
    drawingPoints = points;
    keyDirty = true;
  }
  if (keyDirty) selectProgram();
  if (currentProgram == nullptr) return D3DERR_INVALIDCALL;
  // Comes before uploadUniforms because glUniform calls write to the program in use.
  if (gl.useProgram(currentProgram->id())) d3d8Counters().programSwitches++;
  uploadUniforms(*currentProgram);
  // While no blending program draws, the flag stays set and the upload waits, however often the
  // matrices change.
  if (key.vertexBlend != 0 && worldsDirty) uploadWorldMatrices();
  if (rasterDirty != 0) applyRasterState();
  for (DWORD stage = 0; stage < D3D8_MAX_TEXTURE_STAGES; ++stage) {
    if (samplerDirty[stage]) applySampler(stage);
  }
  if (arraysDirty) bindVertexArray();
  // Outside the dirty tests, so it runs at each draw: new contents in the same buffer need no
  // SetStreamSource and leave arraysDirty alone.
  stream->store->flush();
  return D3D_OK;
}

// The set-up of a draw as the driver's code for it sees it: the GL state,
// the samplers' filtering and addressing, the target, the primitive and
// index type.
bool D3D8Device::warmingSkips(D3DPRIMITIVETYPE type, UINT indexBytes, UINT& primitiveCount) const {
  if (!WarmingDraws::isOn()) return false;
  // Starts from the GL state, so it describes this draw only once prepareDraw has applied the
  // pending changes; both callers run that first.
  uint64_t hash = gl.drawStateHash();
  auto mix = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
  static const D3DTEXTURESTAGESTATETYPE kSamplerStates[] = {
      D3DTSS_ADDRESSU,  D3DTSS_ADDRESSV,  D3DTSS_ADDRESSW,    D3DTSS_MAGFILTER,
      D3DTSS_MINFILTER, D3DTSS_MIPFILTER, D3DTSS_MAXMIPLEVEL, D3DTSS_MAXANISOTROPY};
  for (DWORD stage = 0; stage < D3D8_MAX_TEXTURE_STAGES; ++stage) {
    // Sampler states of a stage without a texture have no effect and would only make equal set-ups
    // look different.
    if (textures[stage] == nullptr) continue;
    for (D3DTEXTURESTAGESTATETYPE state : kSamplerStates) mix(stageStates[stage][state]);
    // Only whether there is a bias counts; set-ups that differ just in its amount are taken as
    // one.
    mix(stageStates[stage][D3DTSS_MIPMAPLODBIAS] != 0);
  }
  mix(reinterpret_cast<uintptr_t>(renderTarget));
  mix(reinterpret_cast<uintptr_t>(depthStencil));
  mix(type);
  // 0 from DrawPrimitive, otherwise the index size, which also keeps indexed and plain draws
  // apart.
  mix(indexBytes);
  if (!WarmingDraws::firstOf(hash)) return true;
  // Shrinks the caller's count, so a first draw of 500 triangles becomes one. Callers work out the
  // vertex count again from it.
  primitiveCount = 1;
  return false;
}

HRESULT D3D8Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  if (sysShouldFail("DrawPrimitive")) return D3DERR_INVALIDCALL;
  LoadPhases::Scope phase(LoadPhase::drawing);
  const UINT count = vertexCount(type, primitiveCount);
  if (count == 0 || primitiveCount == 0) return D3DERR_INVALIDCALL;
  const HRESULT ready = prepareDraw(type);
  if (FAILED(ready)) return ready;
  // The vertices must lie inside the buffer.
  const uint64_t end = (static_cast<uint64_t>(startVertex) + count) * streamStride;
  // A stride shorter than the layout is refused too: the last vertex would then read beyond the
  // end computed above.
  if (end > stream->store->size() || streamStride < vertexLayout.stride) return D3DERR_INVALIDCALL;
  // The bounds were checked for the full count; warmingSkips may lower this copy but does not
  // raise it.
  UINT drawn = primitiveCount;
  if (warmingSkips(type, 0, drawn)) return D3D_OK;
  if (!d3d8SkippingRasterWork()) {
    glDrawArrays(primitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount(type, drawn)));
    pacing.drawn(drawn);
  }
  d3d8Counters().drawCalls++;
  d3d8Counters().primitives += drawn;
  return D3D_OK;
}

HRESULT D3D8Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT /*minIndex*/, UINT /*numVertices*/,
                                         UINT startIndex, UINT primitiveCount) {
  if (sysShouldFail("DrawIndexedPrimitive")) return D3DERR_INVALIDCALL;
  LoadPhases::Scope phase(LoadPhase::drawing);
  const UINT count = vertexCount(type, primitiveCount);
  if (count == 0 || primitiveCount == 0 || indices == nullptr) return D3DERR_INVALIDCALL;
  const HRESULT ready = prepareDraw(type);
  if (FAILED(ready)) return ready;
  const UINT indexBytes = indices->indexSize();
  // Counted in bytes: 12 listed triangles from index 6 need (6 + 36) * 2 = 84 bytes of 16-bit
  // indices.
  if ((static_cast<uint64_t>(startIndex) + count) * indexBytes > indices->store->size()) return D3DERR_INVALIDCALL;
  // Every index must name a vertex of the stream: GL would read past it.
  // The buffer's largest index is known since its last unlock; only a
  // buffer that holds larger ones than this stream has is looked into.
  if (streamStride < vertexLayout.stride) return D3DERR_INVALIDCALL;
  // Whole vertices only; a remainder is dropped, so 1000 bytes at stride 32 hold 31.
  const uint64_t vertices = stream->store->size() / streamStride;
  // Say the stream holds 500 vertices and the buffer's largest index is 900. The first test fails
  // to clear the draw, so the range itself is searched; if its largest index is 400 and the base
  // 0, the draw goes ahead.
  if (static_cast<uint64_t>(indices->largestIndex()) + baseVertexIndex >= vertices &&
      static_cast<uint64_t>(indices->largestIndex(startIndex, count)) + baseVertexIndex >= vertices) {
    return D3DERR_INVALIDCALL;
  }
  // After prepareDraw, which binds the vertex array that this binding is stored in.
  bindIndexBuffer();
  indices->store->flush();
  UINT drawn = primitiveCount;
  if (warmingSkips(type, indexBytes, drawn)) return D3D_OK;
  const auto drawnCount = static_cast<GLsizei>(vertexCount(type, drawn));
  const GLenum indexType = indexBytes == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  if (d3d8SkippingRasterWork()) {
    // Checked and counted, not handed to GL.
  } else {
    if (baseVertexIndex == 0) {
      // GL takes a byte offset here, not an index number: start 6 with 16-bit indices is byte 12.
      glDrawElements(primitiveMode(type), drawnCount, indexType, offsetPointer(startIndex * indexBytes));
    } else {
      // GL adds the base after fetching the index, so 16-bit indices can reach vertices beyond
      // 65535.
      glDrawElementsBaseVertex(primitiveMode(type), drawnCount, indexType, offsetPointer(startIndex * indexBytes),
                               static_cast<GLint>(baseVertexIndex));
    }
    pacing.drawn(drawn);
  }
  d3d8Counters().drawCalls++;
  d3d8Counters().primitives += drawn;
  return D3D_OK;
}
