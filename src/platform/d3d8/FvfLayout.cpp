/*
 * Turns a flexible vertex format code into byte offsets by walking the components in their stored
 * order and moving one running offset past each that is present. The result becomes valid only at
 * the end, so a code without a position or with too many texture sets comes back with valid false
 * and stride 0. For example, XYZ with a normal and one two-float set gives offsets 0, 12 and 24
 * and a stride of 32.
 */
#include "platform/d3d8/FvfLayout.h"

namespace {

// Blend values of the XYZBn position codes (XYZB1 = 1 ... XYZB5 = 5).
UINT blendValueCount(DWORD position) {
  switch (position) {
    case D3DFVF_XYZB1: return 1;
    case D3DFVF_XYZB2: return 2;
    case D3DFVF_XYZB3: return 3;
    case D3DFVF_XYZB4: return 4;
    case D3DFVF_XYZB5: return 5;
    default: return 0;
  }
}

// Each set has two bits from bit 16 up, so set 3 is read from bits 22 and 23; a set with neither
// bit on has two floats.
UINT texSetSize(DWORD fvf, UINT set) {
  switch ((fvf >> (16 + set * 2)) & 3u) {
    case D3DFVF_TEXTUREFORMAT1: return 1;
    case D3DFVF_TEXTUREFORMAT3: return 3;
    case D3DFVF_TEXTUREFORMAT4: return 4;
    default: return 2;
  }
}

}  // namespace

FvfLayout parseFvfLayout(DWORD fvf) {
  FvfLayout f;
  f.fvf = fvf;
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  if (position == 0) return f;  // the fixed-function pipeline needs a position
  UINT offset = 0;
  f.positionOffset = 0;
  if (position == D3DFVF_XYZRHW) {
    f.transformed = true;
    offset = 16;
  } else {
    offset = 12;
    const UINT blendValues = blendValueCount(position);
    f.indices = blendValues > 0 && (fvf & D3DFVF_LASTBETA_UBYTE4) != 0;
    // With indices the last blend slot is no weight: XYZB2 then leaves one weight at 12, the
    // indices at 16 and the next component at 20.
    f.weightCount = f.indices ? blendValues - 1 : blendValues;
    f.weightOffset = offset;
    offset += 4 * f.weightCount;
    if (f.indices) {
      f.indicesOffset = offset;
      offset += 4;
    }
  }
  if (fvf & D3DFVF_NORMAL) {
    f.normal = true;
    f.normalOffset = offset;
    offset += 12;
  }
  if (fvf & D3DFVF_PSIZE) {
    f.pointSize = true;
    f.pointSizeOffset = offset;
    offset += 4;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    f.diffuse = true;
    f.diffuseOffset = offset;
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    f.specular = true;
    f.specularOffset = offset;
    offset += 4;
  }
  f.texSetCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field can hold up to 15, while the arrays filled below have eight entries.
  if (f.texSetCount > 8) return f;
  for (UINT set = 0; set < f.texSetCount; ++set) {
    f.texSetSize[set] = texSetSize(fvf, set);
    f.texSetOffset[set] = offset;
    offset += 4 * f.texSetSize[set];
  }
  f.stride = offset;
  f.valid = true;
  return f;
}
