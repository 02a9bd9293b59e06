#pragma once
// Mesh: the triangle mesh of the system. Indexed vertices, normals and
// colours; triangles with one material each; texture channels (face and
// coordinate channel i belong together); materials; bone weights; bounds;
// software-skinning data; and the display built from all of it.
//
// Builders write pieces of geometry with local indices through the append
// offsets: add*(n, true) sets the kind's offset to the count before the
// append, get*(i) adds it, Triangle::addOffsets turns local indices absolute.
#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "scene/MeshElements.h"

class OneMesh;
class MeshDisplay;
class MeshDisplayPart;
class DisplayMaterial;
class Renderer;
class VertexFormat;
class CoordInterPolator;
struct MeshDisplayVertex;
struct MeshDisplayTriangle;
struct MeshDisplayScratch;

using MeshDrawCallback = bool (*)(Mesh* mesh, DisplayMaterial* material, int32_t index, void* data);

class Mesh : public Object {
 public:
  // A mesh has at most this many texture channels.
  static constexpr int kMaxTextureChannels = 8;

  Mesh();
  ~Mesh() override;
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  Vector* setVertexCount(int32_t n);
  Vector* addVertices(int32_t n, bool mark);
  Vector& getVertex(int32_t i) { return vertices[i + vertexOffset]; }
  Vector* setNormalCount(int32_t n);
  Vector* addNormals(int32_t n, bool mark);
  Vector& getNormal(int32_t i) { return normals[i + normalOffset]; }
  Color* setColorCount(int32_t n);
  Color* addColors(int32_t n, bool mark);
  Color& getColor(int32_t i) { return colors[i + colorOffset]; }
  Triangle* setTriangleCount(int32_t n);
  Triangle* addTriangles(int32_t n, bool mark);
  Triangle& getTriangle(int32_t i) { return triangles[i + triangleOffset]; }
  VertexWeights* setVertexWeightCount(int32_t n);
  VertexWeights* addVertexWeights(int32_t n, bool mark);
  VertexWeights& getVertexWeights(int32_t i) { return vertexWeights[i + weightOffset]; }

  void setMaterialCount(int32_t n);
  int32_t addMaterials(int32_t n);
  Material& getMaterial(int32_t i) { return materials[i]; }

  void createTextureChannels(int32_t n);
  void setTextureChannelCount(int32_t n);
  TextureFaceChannel* getTextureFaceChannel(int32_t i) { return textureFaceChannels[i].get(); }
  TextureCoordChannel* getTextureCoordChannel(int32_t i) { return textureCoordChannels[i].get(); }

  void resetOffsets();
  void clear();

  void setName(const String& meshName) { name = meshName; }
  String getName() const { return name; }
  void setDrawCallback(MeshDrawCallback callback, int32_t index, void* data);

  // Display: device buffers per material; a dynamic display can be updated.
  void createMeshDisplay(Renderer* displayRenderer, bool dynamic);
  void renderMeshDisplay();
  void updateDisplay(bool updateNormals, bool updateColors, bool updateTexCoords, bool updatePositions);
  MeshDisplay* getMeshDisplay() const { return meshDisplay; }

  // Geometry.
  void calculateFaceNormals();
  void calculateVertexNormals();
  void generateBoundingBox(const Matrix& m);
  void generateWingedEdgeArray();
  void prepareShadowData();

  // Animation.
  void morph(CoordInterPolator* interpolator);
  void computeSkinWeights();
  void applySkinning();

  bool skinWeightsPending = true;
  Array<OneMesh*> bones;
  Array<Matrix> boneBindMatrices;
  Matrix skinMatrix;
  OneMesh* ownerNode = nullptr;
  Array<VertexWeights> skinWeights;
  Array<Vector> skinRestPositions;
  int32_t reserved = 0;
  Array<Triangle> triangles;
  Array<RefPtr<TextureFaceChannel>> textureFaceChannels;
  Array<RefPtr<TextureCoordChannel>> textureCoordChannels;
  Array<Material> materials;
  Array<Vector> vertices;
  Array<Vector> normals;
  Array<Color> colors;
  Array<VertexWeights> vertexWeights;
  int32_t vertexOffset = 0;
  int32_t colorOffset = 0;
  int32_t normalOffset = 0;
  int32_t triangleOffset = 0;
  int32_t weightOffset = 0;
  MeshDisplay* meshDisplay = nullptr;
  Renderer* renderer = nullptr;
  MeshBounds bounds;
  String name;
  bool shadowDataDirty = true;
  bool faceNormalsDirty = true;
  MeshDrawCallback drawCallback = nullptr;
  int32_t drawCallbackIndex = 0;
  void* drawCallbackData = nullptr;

 private:
  void deleteDisplay();
  bool checkImportedIndices(const String& path);
  bool triangleIsValid(int32_t t) const;
  void buildDisplayParts(MeshDisplayScratch& scratch, bool dynamic);
  void createDirectXBuffers(const Material& material, const Array<MeshDisplayTriangle>& partTriangles,
                            const Array<MeshDisplayVertex>& partVertices, bool dynamic, int weightCount,
                            bool boneIndices);
  void writeDisplayVertices(MeshDisplayPart& part, const Array<MeshDisplayVertex>& partVertices, int weightCount);
  void writeBlendWeights(uint8_t* vertex, const VertexFormat& format, int meshVertex, int weightCount);
};
