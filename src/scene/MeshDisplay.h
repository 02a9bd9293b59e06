#pragma once
// MeshDisplay: a mesh turned into device buffers, one part per material (or
// several where the device's limits split it). Each device vertex is one
// distinct combination of a mesh vertex, normal, colour and texture
// coordinates. A dynamic display keeps maps back to the mesh's streams so
// positions, normals, colours and coordinates can be rewritten in place.
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "rendering/IndexBuffer.h"
#include "rendering/VertexBuffer.h"
#include "scene/DisplayMaterial.h"

class Mesh;
class MeshDisplay;
class Renderer;

class MeshDisplayPart : public Object {
 public:
  void render(Renderer* renderer);

  RefPtr<VertexBuffer> vertexBuffer;
  RefPtr<IndexBuffer> indexBuffer;
  RefPtr<DisplayMaterial> material;
  Array<int> vertexMap;
  Array<int> normalMap;
  Array<int> colorMap;
  Array<int> texCoordMap;
  MeshDisplay* display = nullptr;
};

class MeshDisplay : public Object {
 public:
  explicit MeshDisplay(Mesh* owner) : mesh(owner) {}

  void render(Renderer* renderer);

  Array<RefPtr<MeshDisplayPart>> parts;
  Mesh* mesh;
};

// Records used while a display is built.
struct MeshDisplayVertex {
  int32_t vertex;
  int32_t color;
  int32_t normal;
  int32_t texCoord[8];
};

struct MeshDisplayTriangle {
  int32_t index[3];
};
