#pragma once
// The program's six cube faces, 0-5: their Direct3D faces, the directions
// and up vectors the faces are rendered with, and the picture-name suffixes
// the texture manager loads them by.
#include "foundation/Vector.h"
#include "platform/d3d8/d3d8.h"

constexpr int cubeFaceCount = 6;

struct CubeFace {
  D3DCUBEMAP_FACES d3dFace;
  Vector direction;
  Vector up;
  const char* suffix;
};

const CubeFace& cubeFace(int face);
