#pragma once
// The attribute layout a flexible vertex format code describes: which
// components a vertex has, in which order, and at which byte offsets.
#include "platform/d3d8/d3d8.h"

struct FvfLayout {
  DWORD fvf = 0;
  UINT stride = 0;
  bool valid = false;
  bool transformed = false;   // XYZRHW: x, y in target pixels, z depth, rhw
  UINT positionOffset = 0;
  UINT weightCount = 0;       // blend weights stored as floats (without the UBYTE4 slot)
  UINT weightOffset = 0;
  bool indices = false;       // LASTBETA_UBYTE4: the last blend slot holds 4 matrix indices
  UINT indicesOffset = 0;
  bool normal = false;
  UINT normalOffset = 0;
  bool pointSize = false;
  UINT pointSizeOffset = 0;
  bool diffuse = false;
  UINT diffuseOffset = 0;
  bool specular = false;
  UINT specularOffset = 0;
  UINT texSetCount = 0;
  UINT texSetSize[8] = {};    // floats per set, 1-4
  UINT texSetOffset[8] = {};
};

FvfLayout parseFvfLayout(DWORD fvf);
