#pragma once
// Which elements a vertex has, and from that the flexible-vertex-format code,
// the byte offset of every element and the vertex size. Offsets and stride
// are valid after computeLayout; an element that is off has offset -1.
#include <cstdint>

constexpr int kMaxTexCoordSets = 8;

class VertexFormat {
 public:
  VertexFormat();
  virtual ~VertexFormat() = default;

  void useTransformedPosition(bool on) { transformedPosition = on; }
  void usePosition(bool on) { position = on; }
  void useNormal(bool on) { normal = on; }
  void useDiffuse(bool on) { diffuse = on; }
  void useSpecular(bool on) { specular = on; }
  void usePointSize(bool on) { pointSize = on; }
  void setTexCoordSetCount(int count) { texCoordSetCount = count; }
  // Sets outside 0-7 do not exist and are ignored.
  void setTexCoordSize(int set, int dimension) {
    if (validSet(set)) texCoordSizes[set] = dimension;
  }
  void useLastBetaUByte4(bool on) { lastBetaUByte4 = on; }
  void setBlendWeightCount(int count) { blendWeightCount = count; }

  uint32_t getFVF() const;
  // Fills the offsets and returns the stride.
  int computeLayout();

  int getStride() const { return stride; }
  int getPositionOffset() const { return positionOffset; }
  int getTransformedPositionOffset() const { return transformedPositionOffset; }
  int getBlendWeightOffset() const { return blendWeightOffset; }
  int getMatrixIndexOffset() const { return matrixIndexOffset; }
  int getNormalOffset() const { return normalOffset; }
  int getPointSizeOffset() const { return pointSizeOffset; }
  int getDiffuseOffset() const { return diffuseOffset; }
  int getSpecularOffset() const { return specularOffset; }
  int getTexCoordOffset(int set) const { return validSet(set) ? texCoordOffsets[set] : -1; }
  int getTexCoordSize(int set) const { return validSet(set) ? texCoordSizes[set] : 0; }
  int getTexCoordSetCount() const { return texCoordSetCount; }

 private:
  static bool validSet(int set) { return set >= 0 && set < kMaxTexCoordSets; }
  int placeBlendedPosition(int offset);
  int placePlainPosition(int offset);
  static int place(bool on, int size, int& offset);

  int transformedPositionOffset = -1;
  int positionOffset = -1;
  int blendWeightOffset = -1;
  int matrixIndexOffset = -1;
  int normalOffset = -1;
  int pointSizeOffset = -1;
  int diffuseOffset = -1;
  int specularOffset = -1;
  int texCoordOffsets[kMaxTexCoordSets];
  int stride = 0;
  bool transformedPosition = false;
  bool position = true;
  bool normal = true;
  bool pointSize = false;
  bool diffuse = true;
  bool specular = false;
  int texCoordSetCount = 1;
  int texCoordSizes[kMaxTexCoordSets];
  int blendWeightCount = 0;
  bool lastBetaUByte4 = false;
};
