/*
 * Asks the current GL context for its version, extensions and size limits, applies the test seam's
 * restrictions, and hands the result back while keeping a shared copy. A context has to be current
 * while learning; the size methods afterwards work from the stored fields alone.
 */
#include "platform/d3d8/GLFeatures.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/d3d8/GL.h"
#include "platform/d3d8/TestSeamState.h"

namespace {

GLFeatures learned;

// A count query that fails leaves 0 and so an empty list; a null name is skipped because a
// std::string cannot be built from it.
std::vector<std::string> extensionNames() {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  std::vector<std::string> names;
  for (GLint i = 0; i < count; ++i) {
    const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
    if (name != nullptr) names.emplace_back(reinterpret_cast<const char*>(name));
  }
  return names;
}

// Compares whole names, so an extension whose name merely begins with the wanted one does not
// count.
bool listed(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The driver's limit `name` (3.3's least, 1024, where it answers none),
// lowered to `limit` when that is set (above 0).
int largestEdge(GLenum name, int limit) {
  GLint largest = 0;
  glGetIntegerv(name, &largest);
  if (largest <= 0) largest = 1024;
  return limit > 0 ? std::min(largest, limit) : largest;
}

}  // namespace

GLFeatures GLFeatures::learnFromCurrentContext() {
  const D3D8GlContextLimit& limit = d3d8GlContextLimit();
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  GLFeatures f;
  f.version = major * 10 + minor;
  // Can only lower the version: 46 with a limit of 33 becomes 33. An extension the driver lists
  // still turns its feature on, unless missingExtensions names it.
  if (limit.version > 0) f.version = std::min(f.version, limit.version);
  const std::vector<std::string> names = extensionNames();
  auto has = [&](const char* name) { return listed(names, name) && !listed(limit.missingExtensions, name); };
  f.anisotropy = f.version >= 46 || has("GL_EXT_texture_filter_anisotropic") || has("GL_ARB_texture_filter_anisotropic");
  f.mirrorClamp = f.version >= 44 || has("GL_ARB_texture_mirror_clamp_to_edge") ||
                  has("GL_EXT_texture_mirror_clamp") || has("GL_ATI_texture_mirror_once");
  f.debugOutput = f.version >= 43 || has("GL_KHR_debug");
  if (f.anisotropy) {
    GLfloat largest = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &largest);
    f.maxAnisotropy = std::max(1.0f, largest);
  }
  f.maxTextureSize = largestEdge(GL_MAX_TEXTURE_SIZE, limit.largestTexture);
  f.maxCubeMapSize = largestEdge(GL_MAX_CUBE_MAP_TEXTURE_SIZE, limit.largestTexture);
  f.maxRenderbufferSize = largestEdge(GL_MAX_RENDERBUFFER_SIZE, limit.largestRenderbuffer);
  learned = f;
  return f;
}

// A driver limit of 16384 gives 4096 here; with a renderbuffer limit of 2048 a target gets 2048
// while a plain texture keeps 4096.
int GLFeatures::largestTexture(bool target) const {
  const int largest = std::min(maxTextureSize, kLargestEdge);
  return target ? std::min(largest, largestTarget()) : largest;
}

int GLFeatures::largestCubeTexture(bool target) const {
  const int largest = std::min(maxCubeMapSize, kLargestEdge);
  return target ? std::min(largest, largestTarget()) : largest;
}

int GLFeatures::largestTarget() const { return std::min(maxRenderbufferSize, kLargestEdge); }

// Refers to the shared copy, so what the caller sees changes when another context is learned.
const GLFeatures& GLFeatures::lastLearned() { return learned; }
