/*
 * Holds the data that the mesh's geometry and skinning code reads and updates. Triangles refer to
 * vertices, normals and colours by index, and texture faces refer to coordinates the same way, so
 * corners can share entries. Several fixed-size records have two ways in, import from a file or a
 * constructor taking a StoredRecord, and both must agree with storedBytes and serialize. Derived
 * values, such as face normals and append offsets, aren't stored.
 */
#pragma once
// The element records of a Mesh: bounds, materials, triangles, texture faces
// and coordinates, bone weights. All but BoneWeight are Objects; each writes
// exactly the stored form its import reads back.
#include <cstdint>
#include <cstring>

#include "foundation/Array.h"
#include "foundation/Color.h"
#include "foundation/Matrix.h"
#include "foundation/String.h"
#include "foundation/Vector.h"

class Mesh;

class MeshBounds : public Object {
 public:
  void serialize(wFile& file) override;
  void import(wFile& file) override;

  // generateBoundingBox sets this to the mean of the used vertices, which need not be the middle
  // of the box; the radius is measured from here.
  Vector centre{0, 0, 0};
  float radius = 0.0f;
  Vector min{0, 0, 0};
  Vector max{0, 0, 0};
};

class Material : public Object {
 public:
  Material();
  Material& operator=(const Material& other);
  // Members first take their in-class defaults, then the assignment operator copies the fields, so
  // there is one list of them to keep.
  Material(const Material& other) : Object(other) { *this = other; }

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  Array<String> textureNames;
  String name;
  Color diffuse{0, 0, 0, 1};
  Color ambient{0, 0, 0, 1};
  Color specular{0, 0, 0, 1};
  Color emissive{0, 0, 0, 1};
  float power = 0.0f;
  bool lit = false;
  bool twoSided = true;
  bool unbindTexture = false;
  int32_t srcBlend = 1;
  int32_t destBlend = 0;
  int32_t blendOperation = 0;
};

// A neighbour word: the triangle across an edge in bits 0-26, that
// triangle's own edge number in bits 27-28.
constexpr int32_t kOpenEdge = 0xFFFF;
// Negative, so it can't equal a computed neighbour word: edge numbers stop at 2, which leaves the
// sign bit clear.
constexpr int32_t kNeighbourNotComputed = -2;

class Triangle : public Object {
 public:
  Triangle()
      : vertex{0, 0, 0},
        normal{0, 0, 0},
        color{0, 0, 0},
        material(0),
        neighbour{kNeighbourNotComputed, kNeighbourNotComputed, kNeighbourNotComputed} {}
  // The stored record: vertex, normal and colour indices, the material,
  // the neighbours (thirteen 32-bit words).
  static constexpr int32_t storedBytes = 52;
  // Offsets follow the order of serialize: indices at 0, 12 and 24, material at 36, neighbours at
  // 40, ending at 52.
  explicit Triangle(StoredRecord r) : material(r.get<int32_t>(36)) {
    r.copy(vertex, 0, 12);
    r.copy(normal, 12, 12);
    r.copy(color, 24, 12);
    r.copy(neighbour, 40, 12);
  }

  void serialize(wFile& file) override;
  // The record in one read.
  void import(wFile& file) override {
    // Words 0-8 are the three index triples, word 9 is the material and words 10-12 are the
    // neighbours.
    int32_t words[13];
    file.read(words, sizeof(words));
    std::memcpy(vertex, words, 12);
    std::memcpy(normal, words + 3, 12);
    std::memcpy(color, words + 6, 12);
    material = words[9];
    std::memcpy(neighbour, words + 10, 12);
  }

  Triangle& setVertices(int32_t a, int32_t b, int32_t c);
  Triangle& setNormals(int32_t a, int32_t b, int32_t c);
  Triangle& setColors(int32_t a, int32_t b, int32_t c);
  Triangle& setMaterial(int32_t m);
  Triangle& setNormalsFromVertices();
  Triangle& setColorsFromVertices();
  void addOffsets(const Mesh& mesh);

  int32_t vertex[3];
  int32_t normal[3];
  int32_t color[3];
  int32_t material;
  // Derived by calculateFaceNormals; a new triangle holds zeros until that runs.
  Vector faceNormal{0, 0, 0};
  bool lightFacing = false;
  // Entry e belongs to the edge from corner e to corner (e + 1) % 3, so entry 2 joins corner 2 to
  // corner 0.
  int32_t neighbour[3];
};

class TextureFace : public Object {
 public:
  TextureFace() : index{0, 0, 0} {}
  static constexpr int32_t storedBytes = 12;
  explicit TextureFace(StoredRecord r) { r.copy(index, 0, 12); }

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  TextureFace& set(int32_t a, int32_t b, int32_t c);
  void addOffset(const Mesh& mesh, int channel);

  int32_t index[3];
};

class TextureFaceChannel : public Object {
 public:
  void serialize(wFile& file) override;
  void import(wFile& file) override;

  void clear();
  TextureFace* setFaceCount(int32_t n);
  TextureFace* addFaces(int32_t n, bool mark);
  // Counts from the start of the marked batch: with an appendOffset of 10, getFace(0) is
  // faces[10].
  TextureFace& getFace(int32_t i) { return faces[i + appendOffset]; }

  Array<TextureFace> faces;
  int32_t appendOffset = 0;
};

class TextureCoord : public Object {
 public:
  TextureCoord() = default;
  static constexpr int32_t storedBytes = 16;
  explicit TextureCoord(StoredRecord r)
      : u(r.get<float>(0)), v(r.get<float>(4)), w(r.get<float>(8)), q(r.get<float>(12)) {}

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  TextureCoord& set(float u, float v, float w, float q);

  float u = 0.0f;
  float v = 0.0f;
  float w = 0.0f;
  float q = 0.0f;
};

class TextureCoordChannel : public Object {
 public:
  void serialize(wFile& file) override;
  void import(wFile& file) override;

  void clear();
  TextureCoord* setCoordCount(int32_t n, int32_t componentCount);
  void addCoords(int32_t n, bool mark, int32_t componentCount);
  TextureCoord& getCoord(int32_t i) { return coords[i + appendOffset]; }

  Array<TextureCoord> coords;
  // Import accepts 1 to 4.
  int32_t components = 2;
  int32_t appendOffset = 0;
};

// Not an Object: no reference count, but the same three slots.
class BoneWeight {
 public:
  // The virtual functions add hidden data to the object, so it is stored field by field, not as a
  // block of memory.
  virtual ~BoneWeight() = default;
  virtual void serialize(wFile& file);
  virtual void import(wFile& file);

  BoneWeight& set(float w, int32_t b);

  float weight = 0.0f;
  // A negative number means no bone; applySkinning skips such an entry.
  int32_t bone = -1;
};

class VertexWeights : public Object {
 public:
  VertexWeights() = default;
  VertexWeights(const VertexWeights& other) : Object(other) { *this = other; }
  VertexWeights& operator=(const VertexWeights& other);

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  // computeSkinWeights adds at most four entries, strongest first, whose shares add up to 1 apart
  // from rounding.
  Array<BoneWeight> weights;
  int32_t extraBone = 0;
};
