/*
 * Builds GL programs from ProgramKeys and caches them. ProgramCache::find() looks first in a short
 * list of recent entries, then in the map, and builds on a miss; each hit or build moves the entry
 * to the front of the list and stamps it with a running count of finds. That stamp picks the entry
 * to drop once a limit is reached. Failed builds stay in the map as entries without a GL program.
 * The recent list points at keys inside the map, so entries must leave both together.
 */
#include "platform/d3d8/FixedFunctionProgram.h"

#include <chrono>
#include <string>

#include "platform/d3d8/ShaderGenerator.h"
#include "platform/d3d8/TestSeamState.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/LoadPhases.h"

namespace {

// Returns 0 on failure, after writing the GL log and the full source to the debug output.
GLuint compile(GLenum type, const std::string& source) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    OutputDebugStringA(("d3d8: shader compile failed: " + std::string(log) + "\n").c_str());
    OutputDebugStringA((source + "\n").c_str());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

// Each failure path leaves program at 0, which isValid() reports; the object itself still exists,
// so the cache can remember the failure.
FixedFunctionProgram::FixedFunctionProgram(const ProgramKey& key) {
  GLuint vs = compile(GL_VERTEX_SHADER, d3d8EditedVertexShader(generateVertexShader(key)));
  GLuint fs = compile(GL_FRAGMENT_SHADER, generateFragmentShader(key));
  if (vs == 0 || fs == 0) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return;
  }
  program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // GL keeps an attached shader alive until its program goes, so deleting here only gives up this
  // function's hold on it.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    OutputDebugStringA(("d3d8: program link failed: " + std::string(log) + "\n").c_str());
    glDeleteProgram(program);
    program = 0;
    return;
  }
  auto at = [this](const char* name) { return glGetUniformLocation(program, name); };
  // Filled by position: the names must follow the member order of UniformLocations, and as the
  // members are all GLint the compiler would not notice a swap. A uniform the program does not use
  // gets -1, which glUniform calls ignore.
  locations = {at("uWorld"),           at("uWorldView"),        at("uProjection"),      at("uNormalMatrix"),
               at("uViewport"),        at("uDepthRange"),       at("uTexMatrix"),       at("uClipPlane"),
               at("uClipToGrid"),      at("uGridToClip"),       at("uShiftBehindEye"),
               at("uMaterialDiffuse"), at("uMaterialAmbient"),  at("uMaterialSpecular"), at("uMaterialEmissive"),
               at("uMaterialPower"),   at("uAmbient"),          at("uLightDiffuse"),    at("uLightSpecular"),
               at("uLightAmbient"),    at("uLightPosition"),    at("uLightDirection"),  at("uLightAttenuation"),
               at("uLightSpot"),       at("uFogParams"),        at("uFogColor"),        at("uTFactor"),
               at("uAlphaRef"),        at("uPointSize"),        at("uPointScale"),      at("uView"),
               at("uViewNormal"),      at("uBumpMatrix"),       at("uBumpLuminance"),   at("uDepthScale")};
  const GLuint worlds = glGetUniformBlockIndex(program, "WorldMatrices");
  if (worlds != GL_INVALID_INDEX) glUniformBlockBinding(program, worlds, kWorldMatrixBinding);
  // glUniform1i writes to the current program, so this one must be in use before its samplers are
  // set.
  glUseProgram(program);
  for (int unit = 0; unit < 8; ++unit) {
    const std::string name = "uTex" + std::to_string(unit);
    glUniform1i(at(name.c_str()), unit);
  }
  d3d8Counters().programsBuilt++;
}

FixedFunctionProgram::~FixedFunctionProgram() {
  if (program != 0) glDeleteProgram(program);
}

ProgramCache::~ProgramCache() { clear(); }

FixedFunctionProgram* ProgramCache::find(const ProgramKey& key, bool* built) {
  ++finds;
  FixedFunctionProgram* entry = findKept(key);
  *built = entry == nullptr;
  if (entry == nullptr) entry = build(key);
  // Stamped after a build as well, since a new entry starts at 0 and would otherwise count as the
  // oldest.
  entry->lastFound = finds;
  // A key that failed before ends here with NULL and no second compile.
  return entry->isValid() ? entry : nullptr;
}

FixedFunctionProgram* ProgramCache::findKept(const ProgramKey& key) {
  for (const Recent& r : recent) {
    // dropLeastRecent() can empty a slot in the middle, so a null key does not end the search.
    if (r.key != nullptr && *r.key == key) {
      // Copied first, because remember() shifts the slots and r may then show another entry.
      FixedFunctionProgram* program = r.program;
      remember(r.key, program);  // moves the entries of `recent`
      return program;
    }
  }
  auto found = programs.find(key);
  if (found == programs.end()) return nullptr;
  remember(&found->first, found->second);
  return found->second;
}

FixedFunctionProgram* ProgramCache::build(const ProgramKey& key) {
  LoadPhases::Scope phase(LoadPhase::programsLinked);
  const auto start = std::chrono::steady_clock::now();
  auto* program = new FixedFunctionProgram(key);
  const auto took = std::chrono::steady_clock::now() - start;
  d3d8Counters().programBuildNanoseconds +=
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
  // Built first, so the program dropped is not the one GL has current.
  const bool working = program->isValid();
  // Working and failed entries are counted apart. With 64 working programs kept, a new working one
  // drops one to 63 and brings the count back to 64. The new program is not in the map yet, so it
  // cannot be chosen itself.
  if ((working ? size() : failures) >= kLimit) dropLeastRecent(working);
  if (!working) ++failures;
  // Map entries stay where they are: their keys can be kept.
  auto entry = programs.emplace(key, program).first;
  remember(&entry->first, program);
  return program;
}

void ProgramCache::dropLeastRecent(bool working) {
  auto oldest = programs.end();
  for (auto entry = programs.begin(); entry != programs.end(); ++entry) {
    if (entry->second->isValid() != working) continue;
    if (oldest == programs.end() || entry->second->lastFound < oldest->second->lastFound) oldest = entry;
  }
  if (oldest == programs.end()) return;
  // The slot points at the key inside the map entry, so it must be emptied before erase() frees
  // that key.
  for (Recent& r : recent) {
    if (r.key == &oldest->first) r = Recent{};
  }
  if (!working) --failures;
  delete oldest->second;
  programs.erase(oldest);
}

// Moves an entry to the front. With A B C D kept, remembering C gives C A B D, while a new E takes
// the last slot's place and gives E A B C. Keys are compared by address, which works because each
// kept key has one place in the map.
void ProgramCache::remember(const ProgramKey* key, FixedFunctionProgram* program) {
  int at = kRecent - 1;
  for (int i = 0; i < kRecent; ++i) {
    if (recent[i].key == key) {
      at = i;
      break;
    }
  }
  for (int i = at; i > 0; --i) recent[i] = recent[i - 1];
  recent[0] = {key, program};
}

// Deletes GL programs, so the context they belong to must be current, also when the destructor
// calls this.
void ProgramCache::clear() {
  for (auto& entry : programs) delete entry.second;
  programs.clear();
  failures = 0;
  for (Recent& r : recent) r = Recent{};
}
