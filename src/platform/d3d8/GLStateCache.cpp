/*
 * Keeps a copy of the GL state it sets and drops calls that would change nothing: a setter
 * compares, calls GL where needed and stores the new value. The copy is right only while changes
 * go through here or are reported, by programIsCurrent after a link, by the forget methods around
 * a deletion, and by forgetAll when other code has used the context. drawStateHash condenses the
 * part of the copy that matters to a draw into one number.
 */
#include "platform/d3d8/GLStateCache.h"

#include <algorithm>
#include <iterator>

namespace {
// No GL enum or name has this value.
constexpr GLuint kUnknown = 0xFFFFFFFFu;
}  // namespace

// Picks values that make the next comparison fail. The stencil reference and read mask can be
// plain 0, as the unknown function alone defeats the comparison of the three. The stencil write
// mask and the polygon offset have no value to spare for unknown, so each has a flag.
void GLStateCache::forgetAll() {
  std::fill(std::begin(enabled), std::end(enabled), static_cast<int8_t>(-1));
  depthFunction = kUnknown;
  depthWrites = -1;
  colourMask = -1;
  blendSource = blendDestination = blendMode = kUnknown;
  stencilFunction = kUnknown;
  stencilReference = 0;
  stencilReadMask = 0;
  stencilFail = stencilDepthFail = stencilPass = kUnknown;
  stencilWriteMask = 0;
  stencilWriteMaskKnown = false;
  culledFace = fillMode = kUnknown;
  offsetFactor = offsetUnits = 0.0f;
  offsetKnown = false;
  currentProgram = vertexArray = kUnknown;
  arrayBuffer = copyWriteBuffer = uniformBuffer = kUnknown;
  activeUnit = kUnknown;
  std::fill(std::begin(textures2D), std::end(textures2D), kUnknown);
  std::fill(std::begin(texturesCube), std::end(texturesCube), kUnknown);
  // GL accepts no negative unpack value, so -1 matches no valid request.
  unpackRowLength = unpackSkipPixels = unpackSkipRows = -1;
}

uint64_t GLStateCache::drawStateHash() const {
  uint64_t hash = 1469598103934665603ull;
  // Xor, then multiply: the result depends on the order of the values too, so a texture moved to
  // another unit normally gives another hash.
  auto mix = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
  // The -1 of an unknown switch widens to 64 set bits and so stays distinct from 0 and 1.
  for (int8_t on : enabled) mix(static_cast<uint64_t>(on));
  mix(depthFunction);
  mix(static_cast<uint64_t>(depthWrites));
  mix(static_cast<uint64_t>(colourMask));
  mix(blendSource);
  mix(blendDestination);
  mix(blendMode);
  mix(stencilFunction);
  mix(stencilReadMask);
  mix(stencilFail);
  mix(stencilDepthFail);
  mix(stencilPass);
  mix(stencilWriteMask);
  mix(culledFace);
  mix(fillMode);
  mix(currentProgram);
  mix(vertexArray);
  // Stops before the upload unit, so binding a texture there for an upload leaves the hash as it
  // was.
  for (GLuint unit = 0; unit < kUploadUnit; ++unit) {
    mix(textures2D[unit]);
    mix(texturesCube[unit]);
  }
  return hash;
}

// Eight fixed slots and eight clip distances fill the 16 entries of enabled; GL_CLIP_DISTANCE0 + 3
// gets slot 11. One more capability needs a larger kCapabilities. -1 means not cached.
int GLStateCache::slotOf(GLenum capability) {
  switch (capability) {
    case GL_DEPTH_TEST: return 0;
    case GL_BLEND: return 1;
    case GL_CULL_FACE: return 2;
    case GL_STENCIL_TEST: return 3;
    case GL_SCISSOR_TEST: return 4;
    case GL_POLYGON_OFFSET_FILL: return 5;
    case GL_POLYGON_OFFSET_LINE: return 6;
    case GL_POLYGON_OFFSET_POINT: return 7;
    default:
      if (capability >= GL_CLIP_DISTANCE0 && capability < GL_CLIP_DISTANCE0 + 8) {
        return 8 + static_cast<int>(capability - GL_CLIP_DISTANCE0);
      }
      return -1;
  }
}

void GLStateCache::enable(GLenum capability, bool on) {
  const int slot = slotOf(capability);
  const auto wanted = static_cast<int8_t>(on ? 1 : 0);
  // A capability without a slot is passed on to GL each time, since nothing is known of its state.
  if (slot >= 0 && enabled[slot] == wanted) return;
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
  if (slot >= 0) enabled[slot] = wanted;
}

void GLStateCache::depthFunc(GLenum function) {
  if (depthFunction == function) return;
  glDepthFunc(function);
  depthFunction = function;
}

void GLStateCache::depthMask(bool on) {
  const auto wanted = static_cast<int8_t>(on ? 1 : 0);
  if (depthWrites == wanted) return;
  glDepthMask(on ? GL_TRUE : GL_FALSE);
  depthWrites = wanted;
}

void GLStateCache::colorMask(bool red, bool green, bool blue, bool alpha) {
  // One bit per channel: red and alpha alone give 1 | 8 = 9. The 16 combinations run from 0 to 15
  // and cannot meet the -1 for unknown.
  const auto wanted = static_cast<int8_t>((red ? 1 : 0) | (green ? 2 : 0) | (blue ? 4 : 0) | (alpha ? 8 : 0));
  if (colourMask == wanted) return;
  glColorMask(red, green, blue, alpha);
  colourMask = wanted;
}

void GLStateCache::blendFunc(GLenum source, GLenum destination) {
  if (blendSource == source && blendDestination == destination) return;
  glBlendFunc(source, destination);
  blendSource = source;
  blendDestination = destination;
}

void GLStateCache::blendEquation(GLenum mode) {
  if (blendMode == mode) return;
  glBlendEquation(mode);
  blendMode = mode;
}

void GLStateCache::stencilFunc(GLenum function, GLint reference, GLuint mask) {
  // GL takes the three values in one call, so a change of the reference from 1 to 2 sends the
  // function and mask again as well.
  if (stencilFunction == function && stencilReference == reference && stencilReadMask == mask) return;
  glStencilFunc(function, reference, mask);
  stencilFunction = function;
  stencilReference = reference;
  stencilReadMask = mask;
}

void GLStateCache::stencilOp(GLenum fail, GLenum depthFail, GLenum pass) {
  if (stencilFail == fail && stencilDepthFail == depthFail && stencilPass == pass) return;
  glStencilOp(fail, depthFail, pass);
  stencilFail = fail;
  stencilDepthFail = depthFail;
  stencilPass = pass;
}

void GLStateCache::stencilMask(GLuint mask) {
  // A mask of 0xFFFFFFFF, all bits writable, is an ordinary setting and equals kUnknown, so only
  // the flag can tell the two apart.
  if (stencilWriteMaskKnown && stencilWriteMask == mask) return;
  glStencilMask(mask);
  stencilWriteMask = mask;
  stencilWriteMaskKnown = true;
}

void GLStateCache::cullFace(GLenum face) {
  if (culledFace == face) return;
  glCullFace(face);
  culledFace = face;
}

void GLStateCache::polygonMode(GLenum mode) {
  if (fillMode == mode) return;
  // Core GL accepts no other face here, so one remembered mode is enough.
  glPolygonMode(GL_FRONT_AND_BACK, mode);
  fillMode = mode;
}

void GLStateCache::polygonOffset(float factor, float units) {
  if (offsetKnown && offsetFactor == factor && offsetUnits == units) return;
  glPolygonOffset(factor, units);
  offsetFactor = factor;
  offsetUnits = units;
  offsetKnown = true;
}

// Programs need no forget method: GL keeps a deleted program current, and its name in use, until
// another one replaces it.
bool GLStateCache::useProgram(GLuint program) {
  if (currentProgram == program) return false;
  glUseProgram(program);
  currentProgram = program;
  return true;
}

void GLStateCache::bindVertexArray(GLuint array) {
  if (vertexArray == array) return;
  glBindVertexArray(array);
  vertexArray = array;
}

void GLStateCache::bindBuffer(GLenum target, GLuint buffer) {
  // Targets other than these three reach GL each time. GL_ELEMENT_ARRAY_BUFFER has to be among
  // them: its binding belongs to the vertex array and changes with bindVertexArray, so a single
  // remembered value would go stale.
  GLuint* bound = target == GL_ARRAY_BUFFER ? &arrayBuffer
                  : target == GL_COPY_WRITE_BUFFER ? &copyWriteBuffer
                  : target == GL_UNIFORM_BUFFER ? &uniformBuffer
                                                : nullptr;
  if (bound != nullptr && *bound == buffer) return;
  glBindBuffer(target, buffer);
  if (bound != nullptr) *bound = buffer;
}

void GLStateCache::activeTexture(GLuint unit) {
  if (activeUnit == unit) return;
  glActiveTexture(GL_TEXTURE0 + unit);
  activeUnit = unit;
}

// Leaves `unit` the active one even when its binding is already there: the
// upload unit's callers go on with texture calls on the active unit.
void GLStateCache::bindTexture(GLuint unit, GLenum target, GLuint texture) {
  activeTexture(unit);
  GLuint* bound = nullptr;
  // A unit holds a 2D and a cube binding side by side, hence two arrays. A unit past the upload
  // unit is bound without being remembered.
  if (unit < kUnits) bound = target == GL_TEXTURE_CUBE_MAP ? &texturesCube[unit] : &textures2D[unit];
  if (bound != nullptr && *bound == texture) return;
  glBindTexture(target, texture);
  if (bound != nullptr) *bound = texture;
}

void GLStateCache::unpackRows(GLint rowLength, GLint skipPixels, GLint skipRows) {
  // Each value is compared on its own: going from 256, 0, 0 to 256, 16, 0 costs one call.
  if (unpackRowLength != rowLength) glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  if (unpackSkipPixels != skipPixels) glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
  if (unpackSkipRows != skipRows) glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
  unpackRowLength = rowLength;
  unpackSkipPixels = skipPixels;
  unpackSkipRows = skipRows;
}

// GL unbinds a deleted object from the current bindings (the element and
// attribute bindings of vertex arrays are the caller's to forget).
void GLStateCache::forgetBuffer(GLuint buffer) {
  // GL may hand a deleted name out again. If 7 stayed recorded here, binding a new buffer named 7
  // would be skipped while GL has 0 bound.
  for (GLuint* bound : {&arrayBuffer, &copyWriteBuffer, &uniformBuffer}) {
    if (*bound == buffer) *bound = 0;
  }
}

void GLStateCache::forgetTexture(GLuint texture) {
  // Covers the upload unit as well, and both kinds of binding, as the caller does not say which
  // kind the texture was.
  for (GLuint unit = 0; unit < kUnits; ++unit) {
    if (textures2D[unit] == texture) textures2D[unit] = 0;
    if (texturesCube[unit] == texture) texturesCube[unit] = 0;
  }
}

void GLStateCache::forgetVertexArray(GLuint array) {
  // GL falls back to array 0 when the bound one is deleted; an unknown entry stays unknown.
  if (vertexArray == array) vertexArray = 0;
}
