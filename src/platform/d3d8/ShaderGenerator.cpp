#include "platform/d3d8/ShaderGenerator.h"

#include <string>

#include "platform/d3d8/d3d8.h"

// The generated programs follow the Direct3D 8 fixed-function pipeline:
// transform and lighting in camera space, texture coordinates per stage,
// vertex or table fog; then the texture-stage cascade, specular add, fog and
// alpha test. Every target is drawn upside down (row 0 at the top, as
// Direct3D stores it), with Direct3D's pixel centres and depth range.

namespace {

std::string num(int value) { return std::to_string(value); }

// GLSL expression of an argument register with its modifiers.
std::string argument(uint8_t arg, int stage) {
  std::string reg;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: reg = "diffuse"; break;
    case D3DTA_CURRENT: reg = "current"; break;
    case D3DTA_TEXTURE: reg = "texel" + num(stage); break;
    case D3DTA_TFACTOR: reg = "uTFactor"; break;
    case D3DTA_SPECULAR: reg = "specular"; break;
    case D3DTA_TEMP: reg = "temp"; break;
    default: reg = "current"; break;
  }
  if (arg & D3DTA_COMPLEMENT) reg = "(vec4(1.0) - " + reg + ")";
  if (arg & D3DTA_ALPHAREPLICATE) reg = reg + ".aaaa";
  return reg;
}

// The operation over the channels `ch` (".rgb" or ".a") of its arguments.
std::string operation(uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2,
                      const std::string& ch, int stage) {
  const std::string x1 = a1 + ch, x2 = a2 + ch, x0 = a0 + ch;
  const std::string one = ch == ".a" ? "1.0" : "vec3(1.0)";
  const std::string half = ch == ".a" ? "0.5" : "vec3(0.5)";
  switch (op) {
    case D3DTOP_SELECTARG1: return x1;
    case D3DTOP_SELECTARG2: return x2;
    case D3DTOP_MODULATE: return x1 + " * " + x2;
    case D3DTOP_MODULATE2X: return "2.0 * " + x1 + " * " + x2;
    case D3DTOP_MODULATE4X: return "4.0 * " + x1 + " * " + x2;
    case D3DTOP_ADD: return x1 + " + " + x2;
    case D3DTOP_ADDSIGNED: return x1 + " + " + x2 + " - " + half;
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + x1 + " + " + x2 + " - " + half + ")";
    case D3DTOP_SUBTRACT: return x1 + " - " + x2;
    case D3DTOP_ADDSMOOTH: return x1 + " + " + x2 + " * (" + one + " - " + x1 + ")";
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + x2 + ", " + x1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + x2 + ", " + x1 + ", texel" + num(stage) + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + x2 + ", " + x1 + ", uTFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return x1 + " + " + x2 + " * (1.0 - texel" + num(stage) + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + x2 + ", " + x1 + ", current.a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      return ch == ".a" ? x1 : x1 + " + " + a1 + ".a * " + x2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      return ch == ".a" ? x1 : x1 + " * " + x2 + " + vec3(" + a1 + ".a)";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return ch == ".a" ? x1 : "(1.0 - " + a1 + ".a) * " + x2 + " + " + x1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return ch == ".a" ? x1 : "(vec3(1.0) - " + x1 + ") * " + x2 + " + vec3(" + a1 + ".a)";
    case D3DTOP_DOTPRODUCT3: {
      const std::string dot = "clamp(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)), 0.0, 1.0)";
      return ch == ".a" ? dot : "vec3(" + dot + ")";
    }
    case D3DTOP_MULTIPLYADD: return x0 + " + " + x1 + " * " + x2;
    case D3DTOP_LERP: return "mix(" + x2 + ", " + x1 + ", " + x0 + ")";
    // PREMODULATE, BUMPENVMAP and BUMPENVMAPLUMINANCE pass the current value
    // here; the stages they modify handle them.
    default: return "current" + ch;
  }
}

std::string comparison(uint8_t func, const std::string& a, const std::string& b) {
  switch (func) {
    case D3DCMP_NEVER: return "false";
    case D3DCMP_LESS: return a + " < " + b;
    case D3DCMP_EQUAL: return a + " == " + b;
    case D3DCMP_LESSEQUAL: return a + " <= " + b;
    case D3DCMP_GREATER: return a + " > " + b;
    case D3DCMP_NOTEQUAL: return a + " != " + b;
    case D3DCMP_GREATEREQUAL: return a + " >= " + b;
    default: return "true";
  }
}

int activeStageCount(const ProgramKey& key) {
  int count = 0;
  while (count < 8 && key.stage[count].colorOp != D3DTOP_DISABLE) ++count;
  return count;
}

std::string varyings(const ProgramKey& key, const std::string& direction) {
  const std::string colour = (key.flatShade ? "flat " : "") + direction;
  std::string c = colour + " vec4 vColor0;\n" + colour + " vec4 vColor1;\n";
  c += direction + " float vFog;\n" + direction + " float vEyeDepth;\n";
  for (int s = 0; s < activeStageCount(key); ++s) c += direction + " vec4 vTex" + num(s) + ";\n";
  return c;
}

// ---------------------------------------------------------------------------
// Vertex program

std::string lightingCode(const ProgramKey& key) {
  std::string c;
  auto source = [&](uint8_t selection, const char* material) -> std::string {
    if (!key.colorVertex) return material;
    if (selection == D3DMCS_COLOR1 && key.diffuse) return "aDiffuse";
    if (selection == D3DMCS_COLOR2 && key.specular) return "aSpecular";
    return material;
  };
  c += "  vec4 md = " + source(key.diffuseSource, "uMaterialDiffuse") + ";\n";
  c += "  vec4 ma = " + source(key.ambientSource, "uMaterialAmbient") + ";\n";
  c += "  vec4 ms = " + source(key.specularSource, "uMaterialSpecular") + ";\n";
  c += "  vec4 me = " + source(key.emissiveSource, "uMaterialEmissive") + ";\n";
  c += "  vec3 ambientSum = uAmbient.rgb;\n  vec3 diffuseSum = vec3(0.0);\n  vec3 specularSum = vec3(0.0);\n";
  c += std::string("  vec3 toViewer = ") + (key.localViewer ? "-normalize(eyePos)" : "vec3(0.0, 0.0, -1.0)") + ";\n";
  for (int i = 0; i < key.lightCount; ++i) {
    const std::string n = num(i);
    c += "  {\n    vec3 L; float att = 1.0;\n";
    if (key.lightType[i] == D3DLIGHT_DIRECTIONAL) {
      c += "    L = -uLightDirection[" + n + "];\n";
    } else {
      c += "    vec3 toLight = uLightPosition[" + n + "] - eyePos;\n";
      c += "    float d = length(toLight);\n";
      c += "    L = d > 0.0 ? toLight / d : vec3(0.0, 0.0, 1.0);\n";
      c += "    vec4 A = uLightAttenuation[" + n + "];\n";
      c += "    float denominator = A.x + A.y * d + A.z * d * d;\n";
      c += "    att = d > A.w ? 0.0 : (denominator > 0.0 ? 1.0 / denominator : 1.0);\n";
      if (key.lightType[i] == D3DLIGHT_SPOT) {
        c += "    vec4 S = uLightSpot[" + n + "];\n";
        c += "    float rho = dot(-L, uLightDirection[" + n + "]);\n";
        c += "    float spot = rho > S.x ? 1.0 : (rho <= S.y ? 0.0 : pow(max((rho - S.y) / (S.x - S.y), 0.0), S.z));\n";
        c += "    att *= spot;\n";
      }
    }
    c += "    float nl = max(dot(eyeNormal, L), 0.0);\n";
    c += "    ambientSum += uLightAmbient[" + n + "].rgb * att;\n";
    c += "    diffuseSum += uLightDiffuse[" + n + "].rgb * nl * att;\n";
    if (key.specularEnable) {
      c += "    if (nl > 0.0) {\n";
      c += "      float nh = max(dot(eyeNormal, normalize(L + toViewer)), 0.0);\n";
      c += "      float highlight = nh > 0.0 ? pow(nh, uMaterialPower) : (uMaterialPower == 0.0 ? 1.0 : 0.0);\n";
      c += "      specularSum += uLightSpecular[" + n + "].rgb * highlight * att;\n";
      c += "    }\n";
    }
    c += "  }\n";
  }
  c += "  vColor0 = clamp(vec4(me.rgb + ma.rgb * ambientSum + md.rgb * diffuseSum, md.a), 0.0, 1.0);\n";
  c += "  vColor1 = clamp(vec4(ms.rgb * specularSum, ms.a), 0.0, 1.0);\n";
  return c;
}

std::string texCoordCode(const ProgramKey& key, int s) {
  const StageKey& st = key.stage[s];
  const std::string n = num(s);
  std::string c = "  {\n    vec4 t;\n";
  switch (st.texCoordMode) {
    case 1: c += "    t = vec4(eyeNormal, 1.0);\n"; break;
    case 2: c += "    t = vec4(eyePos, 1.0);\n"; break;
    case 3: {
      // The eye vector runs from the eye to the vertex (local viewer) or
      // along +z; Direct3D's camera space is left-handed.
      const std::string toVertex = key.localViewer ? "(length(eyePos) > 0.0 ? normalize(eyePos) : vec3(0.0, 0.0, 1.0))"
                                                   : "vec3(0.0, 0.0, 1.0)";
      c += "    t = vec4(reflect(" + toVertex + ", eyeNormal), 1.0);\n";
      break;
    }
    default: {
      const int set = st.texCoordSet;
      if (key.texSetSize[set] == 0) {
        c += "    t = vec4(0.0);\n";
      } else {
        // A stored coordinate of k components continues with 1 and then 0.
        const std::string attr = "aTex" + num(set);
        switch (key.texSetSize[set]) {
          case 1: c += "    t = vec4(" + attr + ", 1.0, 0.0, 0.0);\n"; break;
          case 3: c += "    t = vec4(" + attr + ", 1.0);\n"; break;
          case 4: c += "    t = " + attr + ";\n"; break;
          default: c += "    t = vec4(" + attr + ", 1.0, 0.0);\n"; break;
        }
      }
    }
  }
  if (st.transformCount != 0 && !key.transformed) {
    // COUNTn keeps the first n results of the transform.
    c += "    t = uTexMatrix[" + n + "] * t;\n";
    for (int i = st.transformCount; i < 4; ++i) c += "    t[" + num(i) + "] = 0.0;\n";
  }
  c += "    vTex" + n + " = t;\n  }\n";
  return c;
}

std::string vertexAttributes(const ProgramKey& key) {
  std::string c = "layout(location = 0) in vec4 aPosition;\n";
  if (key.weightCount > 0) c += "layout(location = 1) in vec4 aWeights;\n";
  if (key.blendIndices) c += "layout(location = 2) in vec4 aIndices;\n";
  if (key.normal) c += "layout(location = 3) in vec3 aNormal;\n";
  if (key.pointSize) c += "layout(location = 4) in float aPointSize;\n";
  if (key.diffuse) c += "layout(location = 5) in vec4 aDiffuse;\n";
  if (key.specular) c += "layout(location = 6) in vec4 aSpecular;\n";
  for (int set = 0; set < 8; ++set) {
    const int size = key.texSetSize[set];
    if (size == 0) continue;
    const std::string type = size == 1 ? "float" : "vec" + num(size);
    c += "layout(location = " + num(7 + set) + ") in " + type + " aTex" + num(set) + ";\n";
  }
  return c;
}

const char* kVertexUniforms =
    "uniform mat4 uWorld;\n"
    "uniform mat4 uWorldView;\n"
    "uniform mat4 uView;\n"
    "uniform mat3 uViewNormal;\n"
    "uniform mat4 uProjection;\n"
    "uniform mat3 uNormalMatrix;\n"
    "uniform vec4 uViewport;\n"      // x, y, width, height in pixels
    "uniform vec2 uDepthRange;\n"    // MinZ, MaxZ
    "uniform mat4 uTexMatrix[8];\n"
    "uniform vec4 uClipPlane[8];\n"
    "uniform vec4 uMaterialDiffuse;\n"
    "uniform vec4 uMaterialAmbient;\n"
    "uniform vec4 uMaterialSpecular;\n"
    "uniform vec4 uMaterialEmissive;\n"
    "uniform float uMaterialPower;\n"
    "uniform vec4 uAmbient;\n"
    "uniform vec4 uLightDiffuse[8];\n"
    "uniform vec4 uLightSpecular[8];\n"
    "uniform vec4 uLightAmbient[8];\n"
    "uniform vec3 uLightPosition[8];\n"   // camera space
    "uniform vec3 uLightDirection[8];\n"  // camera space, normalised
    "uniform vec4 uLightAttenuation[8];\n"  // a0, a1, a2, range
    "uniform vec4 uLightSpot[8];\n"         // cos(theta/2), cos(phi/2), falloff
    "uniform vec4 uFogParams;\n"            // start, end, density
    "uniform vec3 uPointSize;\n"            // size, minimum, maximum
    "uniform vec3 uPointScale;\n";          // A, B, C

std::string fogFactor(uint8_t mode, const std::string& d) {
  switch (mode) {
    case D3DFOG_LINEAR:
      return "(uFogParams.y == uFogParams.x ? (" + d + " < uFogParams.y ? 1.0 : 0.0) : (uFogParams.y - " + d +
             ") / (uFogParams.y - uFogParams.x))";
    case D3DFOG_EXP: return "exp(-uFogParams.z * " + d + ")";
    case D3DFOG_EXP2: return "exp(-(uFogParams.z * " + d + ") * (uFogParams.z * " + d + "))";
    default: return "1.0";
  }
}

// Direct3D's pixel centres lie on the integers, GL's half a pixel further
// right and down (every target is drawn upside down, so down is +y in GL
// too). A target position is first snapped to a grid of 1/16 pixel (four
// sub-pixel bits, as a rasteriser keeps them at the least): a corner that
// float rounding has moved a little off an integer (a full-target quad
// placed through the camera and its inverse) comes back onto it, the same
// on every driver. It then moves by a shade less than half a pixel, which
// puts an edge that Direct3D runs exactly through a centre just before GL's
// centre, never on it: a left or top edge takes the pixel and a right or
// bottom one leaves it, as Direct3D's top-left rule says, whatever tie rule
// the GL driver has. The shade is one step of the usual 8-bit sub-pixel
// grid, so the driver's own snapping keeps the position as it is, and a
// texel sampled one to one moves by no more than 1/256 towards its
// neighbour. Behind the eye (w <= 0) there is no target position to snap,
// and only the shift applies.
//
// Every vertex pays for the snap, so it is done in grid units with the
// viewport folded into two scale-and-offset uniforms the device computes
// (D3D8Device::uploadViewportUniforms): one division by w, one floor, no
// division by the viewport. The grid position is the target position times
// 16 plus 8.5: the half rounds to the nearest grid point, the 8 is the half
// pixel of the shift, and the remaining 1/256 is in uGridToClip's offset.
// Both the snapped and the merely shifted position are worked out and w
// picks one (behind the eye the snapped one means nothing, at w = 0 it is
// not even a number, and it is not picked): a branch around the snap costs
// a software driver more than the snap itself.
const char* kTargetPosition =
    "uniform vec4 uClipToGrid;\n"      // Direct3D x, y over w to grid units: scale, offset
    "uniform vec4 uGridToClip;\n"      // a grid point to GL's x, y over w: scale, offset
    "uniform vec2 uShiftBehindEye;\n"  // the shift in GL's x, y over w
    "vec2 glClipOfGrid(vec2 grid, float w) {\n"
    "  return (floor(grid) * uGridToClip.xy + uGridToClip.zw) * w;\n"
    "}\n"
    "vec2 glClipOfClip(vec4 clip) {\n"
    "  vec2 snapped = glClipOfGrid(clip.xy * (1.0 / clip.w) * uClipToGrid.xy + uClipToGrid.zw, clip.w);\n"
    "  vec2 shifted = clip.xy * vec2(1.0, -1.0) + clip.w * uShiftBehindEye;\n"
    "  return clip.w > 0.0 ? snapped : shifted;\n"
    "}\n";

std::string transformedPosition() {
  // Pretransformed vertices: x, y are target pixels with Direct3D's centres at
  // the integers, z the final depth, rhw = 1 / w.
  return "  float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
         "  float depthSpan = uDepthRange.y - uDepthRange.x;\n"
         "  float z = depthSpan != 0.0 ? 2.0 * (aPosition.z - uDepthRange.x) / depthSpan - 1.0 : 2.0 * aPosition.z - 1.0;\n"
         "  gl_Position = vec4(glClipOfGrid(aPosition.xy * 16.0 + 8.5, w), z * w, w);\n"
         "  vec3 eyePos = vec3(0.0, 0.0, w);\n"
         "  vec3 eyeNormal = vec3(0.0, 0.0, -1.0);\n";
}

std::string projectedPosition(const ProgramKey& key) {
  // Direct3D's clip space has +y up and depth 0..w; its target position runs
  // down from the viewport's top.
  std::string c = "  vec4 clip = uProjection * vec4(eyePos, 1.0);\n";
  c += "  gl_Position = vec4(glClipOfClip(clip), 2.0 * clip.z - clip.w, clip.w);\n";
  if (key.clipping) c += "  for (int i = 0; i < 8; ++i) gl_ClipDistance[i] = dot(uClipPlane[i], worldPos);\n";
  return c;
}

// Vertex blending: matrices 0..n (or those the vertex's index bytes name),
// the last weight making the sum 1; normals take each matrix's inverse
// transpose with the same weights.
std::string blendedPosition(const ProgramKey& key) {
  const int weights = key.vertexBlend == 4 ? 0 : key.vertexBlend;
  std::string c = "  vec4 position = vec4(aPosition.xyz, 1.0);\n";
  c += "  vec4 worldPos = vec4(0.0);\n  vec3 worldNormal = vec3(0.0);\n  float rest = 1.0;\n";
  for (int i = 0; i <= weights; ++i) {
    const std::string weight = i < weights ? "aWeights[" + num(i) + "]" : "rest";
    const std::string index = key.indexedBlend ? "int(aIndices[" + num(i) + "])" : num(i);
    c += "  {\n    float w = " + weight + ";\n    mat4 M = uWorlds[" + index + "];\n";
    if (i < weights) c += "    rest -= w;\n";
    c += "    worldPos += w * (M * position);\n";
    if (key.normal) c += "    worldNormal += w * (transpose(inverse(mat3(M))) * aNormal);\n";
    c += "  }\n";
  }
  c += "  vec3 eyePos = (uView * worldPos).xyz;\n";
  c += "  vec3 eyeNormal = uViewNormal * worldNormal;\n";
  if (key.normal && key.normalize) c += "  eyeNormal = length(eyeNormal) > 0.0 ? normalize(eyeNormal) : eyeNormal;\n";
  return c;
}

std::string cameraSpacePosition(const ProgramKey& key) {
  if (key.vertexBlend != 0) return blendedPosition(key) + projectedPosition(key);
  std::string c = "  vec4 position = vec4(aPosition.xyz, 1.0);\n";
  c += "  vec4 worldPos = uWorld * position;\n";
  c += "  vec3 eyePos = (uWorldView * position).xyz;\n";
  if (key.normal) {
    c += "  vec3 eyeNormal = uNormalMatrix * aNormal;\n";
    if (key.normalize) c += "  eyeNormal = length(eyeNormal) > 0.0 ? normalize(eyeNormal) : eyeNormal;\n";
  } else {
    c += "  vec3 eyeNormal = vec3(0.0);\n";
  }
  return c + projectedPosition(key);
}

// Direct3D's point size: the state (or the vertex's own), shrunk with the
// distance when scaling is on, then clamped.
std::string pointSizeCode(const ProgramKey& key) {
  std::string c = std::string("  float size = ") + (key.pointSize ? "aPointSize" : "uPointSize.x") + ";\n";
  if (key.pointScale && !key.transformed) {
    c += "  float De = length(eyePos);\n";
    c += "  float scale = uPointScale.x + uPointScale.y * De + uPointScale.z * De * De;\n";
    c += "  size = scale > 0.0 ? uViewport.w * size * sqrt(1.0 / scale) : size;\n";
  }
  c += "  gl_PointSize = max(clamp(size, uPointSize.y, uPointSize.z), 1.0);\n";
  return c;
}

}  // namespace

std::string generateVertexShader(const ProgramKey& key) {
  std::string c = "#version 330 core\n";
  c += vertexAttributes(key);
  c += kVertexUniforms;
  c += kTargetPosition;
  if (key.vertexBlend != 0 && !key.transformed) c += "layout(std140) uniform WorldMatrices { mat4 uWorlds[256]; };\n";
  c += varyings(key, "out");
  if (key.clipping) c += "out float gl_ClipDistance[8];\n";
  c += "invariant gl_Position;\n";
  c += "void main() {\n";
  c += key.transformed ? transformedPosition() : cameraSpacePosition(key);
  const std::string diffuse = key.diffuse ? "aDiffuse" : "vec4(1.0)";
  const std::string specular = key.specular ? "aSpecular" : "vec4(0.0, 0.0, 0.0, 1.0)";
  if (key.lighting && !key.transformed) {
    c += lightingCode(key);
  } else {
    c += "  vColor0 = " + diffuse + ";\n  vColor1 = " + specular + ";\n";
  }
  c += "  vEyeDepth = abs(eyePos.z);\n";
  if (key.fog && key.fogVertexMode != D3DFOG_NONE && key.fogTableMode == D3DFOG_NONE && !key.transformed) {
    const std::string d = key.rangeFog ? "length(eyePos)" : "abs(eyePos.z)";
    c += "  vFog = clamp(" + fogFactor(key.fogVertexMode, d) + ", 0.0, 1.0);\n";
  } else {
    // Without a fog mode the factor is the specular alpha.
    c += "  vFog = " + specular + ".a;\n";
  }
  for (int s = 0; s < activeStageCount(key); ++s) c += texCoordCode(key, s);
  if (key.points) c += pointSizeCode(key);
  c += "}\n";
  return c;
}

namespace {

// The stage's coordinate as the sampler takes it: projected when asked,
// then moved by the previous stage's bump values.
std::string stageCoordinate(const ProgramKey& key, int s) {
  const StageKey& st = key.stage[s];
  const std::string v = "vTex" + num(s);
  const auto texture = static_cast<StageTexture>(st.texture);
  std::string c = "    vec4 tc = " + v + ";\n";
  if (st.projected && st.transformCount >= 2) {
    const std::string last = std::string(1, "xyzw"[st.transformCount - 1]);
    c += "    tc = vec4(tc.xyz / tc." + last + ", 1.0);\n";
  }
  if (s > 0 && isBumpOperation(key.stage[s - 1].colorOp)) {
    c += "    tc.xy += uBumpMatrix[" + num(s - 1) + "] * texel" + num(s - 1) + ".rg;\n";
  }
  if (key.points && key.pointSprite && texture != StageTexture::cube) c += "    tc.xy = gl_PointCoord;\n";
  return c;
}

std::string sampleCode(const ProgramKey& key, int s) {
  const StageKey& st = key.stage[s];
  const std::string n = num(s);
  const auto texture = static_cast<StageTexture>(st.texture);
  if (texture == StageTexture::none || !stageSamples(st)) {
    // An unbound texture reads as opaque black.
    return "  vec4 texel" + n + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
  }
  std::string c = "  vec4 texel" + n + ";\n  {\n" + stageCoordinate(key, s);
  switch (texture) {
    case StageTexture::cube: c += "    texel" + n + " = texture(uTex" + n + ", tc.xyz);\n"; break;
    case StageTexture::depth:
      // The reference is in the depth format's integer units; the result of
      // the comparison fills every channel.
      c += "    texel" + n + " = vec4(texture(uTex" + n + ", vec3(tc.xy, tc.z * uDepthScale[" + n + "])));\n";
      break;
    default: c += "    texel" + n + " = texture(uTex" + n + ", tc.xy);\n"; break;
  }
  if (s > 0 && key.stage[s - 1].colorOp == D3DTOP_BUMPENVMAPLUMINANCE) {
    const std::string p = num(s - 1);
    c += "    texel" + n + ".rgb *= clamp(texel" + p + ".b * uBumpLuminance[" + p + "].x + uBumpLuminance[" + p +
         "].y, 0.0, 1.0);\n";
  }
  return c + "  }\n";
}

const char* samplerType(const StageKey& st) {
  switch (static_cast<StageTexture>(st.texture)) {
    case StageTexture::cube: return "samplerCube";
    case StageTexture::depth: return "sampler2DShadow";
    default: return "sampler2D";
  }
}

}  // namespace

std::string generateFragmentShader(const ProgramKey& key) {
  std::string c = "#version 330 core\n";
  for (int s = 0; s < 8; ++s) c += std::string("uniform ") + samplerType(key.stage[s]) + " uTex" + num(s) + ";\n";
  c += "uniform mat2 uBumpMatrix[8];\nuniform vec2 uBumpLuminance[8];\nuniform float uDepthScale[8];\n";
  c += "uniform vec4 uTFactor;\nuniform vec4 uFogColor;\nuniform vec4 uFogParams;\nuniform float uAlphaRef;\n";
  c += varyings(key, "in");
  c += "out vec4 fragColor;\n";
  c += "void main() {\n";
  c += "  vec4 diffuse = vColor0;\n  vec4 specular = vColor1;\n";
  c += "  vec4 current = diffuse;\n  vec4 temp = vec4(0.0);\n";
  const int stages = activeStageCount(key);
  for (int s = 0; s < stages; ++s) {
    const StageKey& st = key.stage[s];
    c += sampleCode(key, s);
    const std::string n = num(s);
    const std::string target = st.resultArg == D3DTA_TEMP ? "temp" : "current";
    c += "  {\n";
    // A bump stage hands the current colour on; its values move the next
    // stage's coordinates.
    if (isBumpOperation(st.colorOp)) {
      c += "    vec3 rgb = current.rgb;\n";
    } else {
      c += "    vec3 rgb = " + operation(st.colorOp, argument(st.colorArg0, s), argument(st.colorArg1, s),
                                       argument(st.colorArg2, s), ".rgb", s) + ";\n";
    }
    std::string alpha;
    if (st.colorOp == D3DTOP_DOTPRODUCT3) {
      alpha = "rgb.r";  // the dot product fills every channel
    } else if (st.alphaOp == D3DTOP_DISABLE) {
      alpha = "current.a";
    } else {
      alpha = operation(st.alphaOp, argument(st.alphaArg0, s), argument(st.alphaArg1, s), argument(st.alphaArg2, s),
                        ".a", s);
    }
    c += "    float a = " + alpha + ";\n";
    c += "    " + target + " = clamp(vec4(rgb, a), 0.0, 1.0);\n";
    c += "  }\n";
  }
  if (key.specularEnable) c += "  current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
  if (key.fog) {
    if (key.fogTableMode != D3DFOG_NONE) {
      c += "  float fogFactor = clamp(" + fogFactor(key.fogTableMode, "vEyeDepth") + ", 0.0, 1.0);\n";
    } else {
      c += "  float fogFactor = clamp(vFog, 0.0, 1.0);\n";
    }
    c += "  current.rgb = mix(uFogColor.rgb, current.rgb, fogFactor);\n";
  }
  if (key.alphaFunc != 0) {
    c += "  float alpha8 = floor(current.a * 255.0 + 0.5);\n";
    c += "  if (!(" + comparison(key.alphaFunc, "alpha8", "uAlphaRef") + ")) discard;\n";
  }
  c += "  fragColor = current;\n}\n";
  return c;
}
