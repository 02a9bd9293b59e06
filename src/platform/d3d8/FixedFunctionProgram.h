#pragma once
// One linked program generated from a key, with the locations of its
// uniforms and the version of each uniform group it last received.
#include <string>
#include <unordered_map>

#include "platform/d3d8/GL.h"
#include "platform/d3d8/ProgramKey.h"

enum UniformGroup {
  kGroupWorld,  // world matrix 0, and the matrices made of it and the view
  kGroupView,
  kGroupProjection,
  kGroupViewport,
  kGroupTexMatrix,
  kGroupClipPlanes,
  kGroupMaterial,
  kGroupLights,
  kGroupFog,
  kGroupPixel,  // texture factor, alpha reference
  kGroupPoints,
  kGroupStages,  // bump matrices and luminance, depth-compare scales
  kGroupCount
};

struct UniformLocations {
  GLint world, worldView, projection, normalMatrix, viewport, depthRange, texMatrix, clipPlane;
  GLint clipToGrid, gridToClip, shiftBehindEye;
  GLint materialDiffuse, materialAmbient, materialSpecular, materialEmissive, materialPower, ambient;
  GLint lightDiffuse, lightSpecular, lightAmbient, lightPosition, lightDirection, lightAttenuation, lightSpot;
  GLint fogParams, fogColor, textureFactor, alphaRef;
  GLint pointSize, pointScale;
  GLint view, viewNormal, bumpMatrix, bumpLuminance, depthScale;
};

// The uniform-buffer binding that holds the 256 world matrices.
constexpr GLuint kWorldMatrixBinding = 0;

class FixedFunctionProgram {
 public:
  explicit FixedFunctionProgram(const ProgramKey& key);
  ~FixedFunctionProgram();
  FixedFunctionProgram(const FixedFunctionProgram&) = delete;
  FixedFunctionProgram& operator=(const FixedFunctionProgram&) = delete;

  bool isValid() const { return program != 0; }
  GLuint id() const { return program; }
  const UniformLocations& uniforms() const { return locations; }
  uint64_t uploadedVersion[kGroupCount] = {};
  uint64_t lastFound = 0;  // the cache's count of finds when it was last found

 private:
  GLuint program = 0;
  UniformLocations locations{};
};

// The programs built, up to kLimit of them: a program built beyond that
// takes the place of the one found longest ago, whose driver code (a
// software driver's compiled variants, a few hundred KiB to some MiB each)
// goes with it. Set-ups met once in a while (a key pressed in the effect
// test now and then, the combinations of effects held together) then cost
// a build when they come back, not memory for the rest of the run; a
// frame's own set-ups stay far below the limit.
//
// A key whose program failed to build is kept too, so that a draw does not
// try it again, but apart: up to kLimit failed keys besides the programs, the
// one found longest ago making room for a new one. Failures never take a
// working program's place.
class ProgramCache {
 public:
  static constexpr size_t kLimit = 64;

  ~ProgramCache();
  // The program of `key`, built on first use (`built` then says so; a new
  // program is left current in GL); NULL when it cannot be built.
  FixedFunctionProgram* find(const ProgramKey& key, bool* built);
  // The programs kept, and the keys kept that failed to build.
  size_t size() const { return programs.size() - failures; }
  size_t failedKeys() const { return failures; }
  void clear();

 private:
  // The kept entry of `key` (a failed one too), or NULL.
  FixedFunctionProgram* findKept(const ProgramKey& key);
  FixedFunctionProgram* build(const ProgramKey& key);
  // Deletes the entry found longest ago among the working programs, or
  // among the failed keys.
  void dropLeastRecent(bool working);

  // The programs found last, most recent first: drawing that switches
  // between a few set-ups finds them without hashing the key.
  static constexpr int kRecent = 4;
  struct Recent {
    const ProgramKey* key = nullptr;
    FixedFunctionProgram* program = nullptr;
  };
  void remember(const ProgramKey* key, FixedFunctionProgram* program);

  // Every kept entry; one that failed holds no GL program.
  std::unordered_map<ProgramKey, FixedFunctionProgram*, ProgramKeyHash> programs;
  size_t failures = 0;
  Recent recent[kRecent];
  uint64_t finds = 0;
};
