#pragma once
// The 256 x 256 cube texture whose six faces all show one picture, as the
// chrome, tube, sphere, metaball and landscape effects build it: each face
// loads the picture anew at 256 x 256 (no alpha picture) and copies it in at
// (0, 0); then the cube is uploaded with its mip levels in the default
// texture format. A missing picture is the picture loader's fatal error.
#include "foundation/RefPtr.h"
#include "rendering/CubeTexture.h"

class Renderer;

class OnePictureCubeTexture {
 public:
  static constexpr int kEdge = 256;
  static RefPtr<CubeTexture> create(Renderer* renderer, const char* pictureName);
};
