/*
 * Derives the Direct3D vertex code and the byte layout from the same element switches. getFVF does
 * not depend on computeLayout, so the layout must itself keep the order Direct3D prescribes:
 * position, blend weights, normal, point size, diffuse, specular, texture coordinates. After a
 * switch changes, computeLayout has to run again before offsets or stride are read.
 */
#include "rendering/VertexFormat.h"

#include "platform/d3d8/d3d8.h"

namespace {
// The FVF size code of a texture-coordinate set of 1 to 4 floats.
uint32_t texCoordSizeCode(int dimension) {
  switch (dimension) {
    case 1: return D3DFVF_TEXTUREFORMAT1;
    case 3: return D3DFVF_TEXTUREFORMAT3;
    case 4: return D3DFVF_TEXTUREFORMAT4;
    default: return D3DFVF_TEXTUREFORMAT2;
  }
}
}  // namespace

VertexFormat::VertexFormat() {
  for (int i = 0; i < kMaxTexCoordSets; ++i) {
    texCoordOffsets[i] = -1;
    texCoordSizes[i] = 2;
  }
}

uint32_t VertexFormat::getFVF() const {
  uint32_t fvf = 0;
  if (blendWeightCount > 0) {
    // Packed matrix indices take one more beta slot: 3 weights plus indices make 4 slots, code 12,
    // which is XYZB4.
    int slots = blendWeightCount + (lastBetaUByte4 ? 1 : 0);
    // XYZB1..XYZB5 are 6, 8, 10, 12, 14.
    fvf |= static_cast<uint32_t>(4 + 2 * slots);
    if (lastBetaUByte4) fvf |= D3DFVF_LASTBETA_UBYTE4;
  } else if (position) {
    fvf |= D3DFVF_XYZ;
  } else if (transformedPosition) {
    fvf |= D3DFVF_XYZRHW;
  }
  if (normal) fvf |= D3DFVF_NORMAL;
  if (pointSize) fvf |= D3DFVF_PSIZE;
  if (diffuse) fvf |= D3DFVF_DIFFUSE;
  if (specular) fvf |= D3DFVF_SPECULAR;
  if (texCoordSetCount > 0) {
    fvf |= static_cast<uint32_t>(texCoordSetCount) << D3DFVF_TEXCOUNT_SHIFT;
    for (int i = 0; i < texCoordSetCount && i < kMaxTexCoordSets; ++i) {
      // Each set has two bits from bit 16 up, so set 1 starts at bit 18.
      fvf |= texCoordSizeCode(texCoordSizes[i]) << (16 + 2 * i);
    }
  }
  return fvf;
}

// Returns the element's own offset and advances the running one; an element that is off takes no
// bytes.
int VertexFormat::place(bool on, int size, int& offset) {
  if (!on) return -1;
  int at = offset;
  offset += size;
  return at;
}

int VertexFormat::placeBlendedPosition(int offset) {
  positionOffset = place(position, 12, offset);
  blendWeightOffset = place(true, 4 * blendWeightCount, offset);
  matrixIndexOffset = place(lastBetaUByte4, 4, offset);
  return offset;
}

int VertexFormat::placePlainPosition(int offset) {
  positionOffset = place(position, 12, offset);
  transformedPositionOffset = place(transformedPosition, 16, offset);
  blendWeightOffset = -1;
  matrixIndexOffset = -1;
  return offset;
}

// The default switches give position 0, normal 12, diffuse 24, first texture coordinates 28 and
// stride 36.
int VertexFormat::computeLayout() {
  int offset = blendWeightCount > 0 ? placeBlendedPosition(0) : placePlainPosition(0);
  normalOffset = place(normal, 12, offset);
  pointSizeOffset = place(pointSize, 4, offset);
  diffuseOffset = place(diffuse, 4, offset);
  specularOffset = place(specular, 4, offset);
  for (int i = 0; i < kMaxTexCoordSets; ++i) {
    texCoordOffsets[i] = place(i < texCoordSetCount, 4 * texCoordSizes[i], offset);
  }
  stride = offset;
  return stride;
}
