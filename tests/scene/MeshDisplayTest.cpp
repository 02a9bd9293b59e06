// The mesh display: device vertices, material parts, drawing order, dynamic
// updates, failures, and the texture kinds' markers.
#include <gtest/gtest.h>

#include <cstring>

#include <vector>

#include "foundation/Image.h"
#include "foundation/wFile.h"
#include "rendering/RendererFixture.h"
#include "scene/Mesh.h"
#include "scene/MeshDisplay.h"
#include "scene/RM_Object.h"
#include "scene/RM_Texture.h"
#include "support/TempDir.h"

namespace {

// Builds cube meshes by hand and reads vertex and index counts back from the finished display. The
// cube's normals are indexed either per side or per corner, which decides how many device vertices
// it needs.
class MeshDisplayTest : public RendererFixture {
 protected:
  // Eight corners, twelve triangles of material 0.
  void buildCube(Mesh& mesh, bool normalPerFace) {
    Vector* v = mesh.setVertexCount(8);
    // The three low bits of the index are the corner's x, y and z, so corner 5 (binary 101) is at
    // (1, 0, 1).
    for (int i = 0; i < 8; ++i) v[i].set((i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 1.0f : 0.0f);
    const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    mesh.setNormalCount(normalPerFace ? 6 : 8);
    mesh.setMaterialCount(1);
    Triangle* t = mesh.setTriangleCount(12);
    for (int i = 0; i < 12; ++i) {
      // Colour index 0 is set although the cube itself has no colours. It becomes a valid index
      // once a test adds a colour to the mesh.
      t[i].setVertices(faces[i][0], faces[i][1], faces[i][2]).setColors(0, 0, 0).setMaterial(0);
      if (normalPerFace) {
        // The table lists the two triangles of each side one after the other, so i / 2 numbers the
        // sides 0 to 5.
        t[i].setNormals(i / 2, i / 2, i / 2);
      } else {
        t[i].setNormalsFromVertices();
      }
    }
  }

  // Call this only after createMeshDisplay has succeeded and made the requested part, as neither
  // the display nor the part is checked here.
  static int deviceVertices(Mesh& mesh, int part = 0) {
    return mesh.getMeshDisplay()->parts[part]->vertexBuffer->getVertexCount();
  }
  static int indices(Mesh& mesh, int part = 0) { return mesh.getMeshDisplay()->parts[part]->indexBuffer->getIndexCount(); }
};

// With a normal per side, a corner cannot be shared between sides: 6 sides * 4 corners = 24 device
// vertices. With normals indexed like the vertices, each corner has a single combination and 8 are
// enough. The index count is 12 * 3 = 36 in the first case.
TEST_F(MeshDisplayTest, DeviceVerticesAreDistinctCornerCombinations) {
  Renderer& r = start();
  Mesh perFace;
  buildCube(perFace, true);
  perFace.createMeshDisplay(&r, false);
  ASSERT_EQ(perFace.getMeshDisplay()->parts.getCount(), 1);
  EXPECT_EQ(deviceVertices(perFace), 24);
  EXPECT_EQ(indices(perFace), 36);

  Mesh shared;
  buildCube(shared, false);
  shared.createMeshDisplay(&r, false);
  EXPECT_EQ(deviceVertices(shared), 8);

  // Without normals or colours, corners differing only there share a vertex.
  Mesh bare;
  buildCube(bare, true);
  // The triangles keep their per-side normal indices after the normals are gone. Those indices
  // must no longer split vertices, or the count would stay at 24.
  bare.normals.clear();
  bare.createMeshDisplay(&r, false);
  EXPECT_EQ(deviceVertices(bare), 8);
  VertexFormat* format = bare.getMeshDisplay()->parts[0]->vertexBuffer->getVertexFormat();
  // A negative offset means that the vertex format leaves the component out.
  EXPECT_LT(format->getNormalOffset(), 0);
  EXPECT_LT(format->getDiffuseOffset(), 0);
}

TEST_F(MeshDisplayTest, MaterialsMakePartsAndLimitsSplitThem) {
  Renderer& r = start();
  Mesh two;
  buildCube(two, true);
  two.setMaterialCount(3);  // material 2 is used by nothing
  // Triangles 0 to 5 stay with material 0 and the rest move to material 1. Parts come only from
  // materials that have triangles, so three materials give two parts.
  for (int t = 6; t < 12; ++t) two.triangles[t].material = 1;
  two.createMeshDisplay(&r, false);
  EXPECT_EQ(two.getMeshDisplay()->parts.getCount(), 2);

  // The limit has to be lowered before the display is built, since the split happens then. At 1000
  // a part takes 996 triangles, so 2000 of them become 996 + 996 + 8.
  r.getDeviceCaps()->maxPrimitiveCount = 1000;
  Mesh big;
  Vector* v = big.setVertexCount(6000);
  for (int i = 0; i < 6000; ++i) v[i].set(static_cast<float>(i), 0, 0);
  big.setMaterialCount(1);
  Triangle* t = big.setTriangleCount(2000);
  for (int i = 0; i < 2000; ++i) t[i].setVertices(3 * i, 3 * i + 1, 3 * i + 2).setMaterial(0);
  big.createMeshDisplay(&r, false);
  ASSERT_EQ(big.getMeshDisplay()->parts.getCount(), 3);
  EXPECT_EQ(indices(big, 0), 3 * 996);
  EXPECT_EQ(indices(big, 1), 3 * 996);
  EXPECT_EQ(indices(big, 2), 3 * 8);
}

// Every part draws its material's triangles in triangle order: read back
// from the buffers, part m's triangles are the corners of the mesh's
// triangles of material m. A triangle of a material that does not exist is
// drawn by no part.
TEST_F(MeshDisplayTest, PartsDrawTheirMaterialsTrianglesInOrder) {
  Renderer& r = start();
  Mesh mesh;
  Vector* v = mesh.setVertexCount(30);
  // x equals the vertex's index in the mesh, so an x read back from the device buffer tells which
  // mesh vertex was drawn, however the vertices were reordered.
  for (int i = 0; i < 30; ++i) v[i].set(static_cast<float>(i), static_cast<float>(i % 7), 0);
  mesh.setMaterialCount(3);
  Triangle* t = mesh.setTriangleCount(10);
  // Only 0 to 2 are valid, so triangles 5 (material 7) and 9 (material -1) must not appear in any
  // part. Material 2 owns triangles 0, 2, 6 and 7, which are not adjacent and so test the order.
  const int material[10] = {2, 0, 2, 1, 0, 7, 2, 2, 0, -1};
  for (int i = 0; i < 10; ++i) t[i].setVertices(i, (i * 3 + 1) % 30, (i * 7 + 2) % 30).setMaterial(material[i]);
  mesh.createMeshDisplay(&r, false);
  ASSERT_EQ(mesh.getMeshDisplay()->parts.getCount(), 3);
  for (int m = 0; m < 3; ++m) {
    SCOPED_TRACE(m);
    MeshDisplayPart& part = *mesh.getMeshDisplay()->parts[m];
    std::vector<float> drawn;
    VertexFormat* format = part.vertexBuffer->getVertexFormat();
    auto* vertexData = static_cast<uint8_t*>(part.vertexBuffer->lock(0, -1, true));
    uint16_t* index = part.indexBuffer->lock(0, -1, false);
    ASSERT_TRUE(vertexData != nullptr && index != nullptr);
    for (int i = 0; i < part.indexBuffer->getIndexCount(); ++i) {
      float x;
      // Vertices are interleaved, so the position lies at index * stride plus the position offset.
      // Copying 4 bytes takes x alone.
      std::memcpy(&x, vertexData + index[i] * format->getStride() + format->getPositionOffset(), 4);
      drawn.push_back(x);
    }
    part.indexBuffer->unLock();
    part.vertexBuffer->unLock();
    std::vector<float> expected;
    for (int i = 0; i < 10; ++i) {
      if (material[i] != m) continue;
      // For material 1 this lists only triangle 3, whose corners are 3, 3 * 3 + 1 = 10 and 3 * 7 +
      // 2 = 23.
      for (int k = 0; k < 3; ++k) expected.push_back(static_cast<float>(t[i].vertex[k]));
    }
    EXPECT_EQ(drawn, expected);
  }
}

// Fetching a part's texture opens its picture, and an open may draw a
// loading frame that builds other displays: the display being built and
// the one built meanwhile both come out whole.
Mesh* builtDuringAnOpen = nullptr;
// The open hook is a function without arguments, so the mesh and renderer it needs are kept at
// namespace scope.
Renderer* openRenderer = nullptr;
void buildDuringOpen() {
  if (builtDuringAnOpen == nullptr) return;
  Mesh* mesh = builtDuringAnOpen;
  // Cleared before the build starts, so an open during the inner build, or any later one, returns
  // at once instead of building again. The test also reads the null as proof that the hook ran.
  builtDuringAnOpen = nullptr;
  mesh->createMeshDisplay(openRenderer, false);
}

TEST_F(MeshDisplayTest, ADisplayBuiltWhileAnotherIsBuiltLeavesBothWhole) {
  Renderer& r = start();
  TempDir pictures;
  Image red;
  red.create(8, 8);
  red.clear(Color(1, 0, 0, 1));
  red.saveJPG(pictures.file("red").c_str(), 90);
  setPictureLocator([&](String& path, const String& name) {
    path = String(pictures.file(name.getChars()).c_str()) + ".jpg";
    return name == "red";
  });
  setResourceManagerRenderer(&r);
  Mesh outer;
  buildCube(outer, true);
  outer.setMaterialCount(2);
  // Only material 1 names a texture, so building its part is what opens the picture and starts the
  // inner build.
  outer.materials[1].textureNames.add(String("red"));
  for (int i = 6; i < 12; ++i) outer.triangles[i].material = 1;
  Mesh inner;
  buildCube(inner, false);
  builtDuringAnOpen = &inner;
  openRenderer = &r;
  wFile::setOpenHook(buildDuringOpen);
  outer.createMeshDisplay(&r, false);
  wFile::setOpenHook(nullptr);
  // The locator holds a reference to the local directory object, so it is replaced before that
  // object goes out of scope.
  setPictureLocator(PictureLocator());
  EXPECT_EQ(builtDuringAnOpen, nullptr);  // the inner build did run
  ASSERT_EQ(outer.getMeshDisplay()->parts.getCount(), 2);
  // Each material covers three whole sides, so the parts together still need all 24 vertices and
  // 36 indices. Vertices mixed in from the inner cube, or lost to it, would change these sums.
  EXPECT_EQ(deviceVertices(outer, 0) + deviceVertices(outer, 1), 24);
  EXPECT_EQ(indices(outer, 0) + indices(outer, 1), 36);
  ASSERT_EQ(inner.getMeshDisplay()->parts.getCount(), 1);
  EXPECT_EQ(deviceVertices(inner), 8);
  EXPECT_EQ(indices(inner), 36);
  setResourceManagerRenderer(nullptr);
}

TEST_F(MeshDisplayTest, DynamicDisplayUpdatesChosenComponentsOnly) {
  Renderer& r = start();
  Mesh mesh;
  buildCube(mesh, false);
  mesh.setColorCount(1)->set(1, 0, 0, 1);
  mesh.createMeshDisplay(&r, true);
  MeshDisplayPart* part = mesh.getMeshDisplay()->parts[0].get();
  ASSERT_EQ(part->vertexMap.getCount(), 8);
  // vertexMap leads from a device vertex to its mesh vertex. Changing the mesh vertex behind
  // device vertex 3 means the new position must show up in slot 3 of the buffer.
  mesh.vertices[part->vertexMap[3]].set(5, 6, 7);
  mesh.colors[0].set(0, 1, 0, 1);
  // Set to false first, so that finding it true afterwards shows that updateDisplay marked the
  // face normals as out of date.
  mesh.faceNormalsDirty = false;
  // Only the last flag is set, and it selects the positions. The colour also changed in the mesh,
  // but a rewritten one would read back as green, 0xFF00FF00.
  mesh.updateDisplay(false, false, false, true);
  EXPECT_TRUE(mesh.faceNormalsDirty);
  VertexFormat* format = part->vertexBuffer->getVertexFormat();
  auto* data = static_cast<uint8_t*>(part->vertexBuffer->lock(0, -1, true));
  ASSERT_NE(data, nullptr);
  float position[3];
  std::memcpy(position, data + 3 * format->getStride() + format->getPositionOffset(), 12);
  uint32_t colour;
  std::memcpy(&colour, data + 3 * format->getStride() + format->getDiffuseOffset(), 4);
  part->vertexBuffer->unLock();
  EXPECT_EQ(position[0], 5.0f);
  EXPECT_EQ(position[2], 7.0f);
  EXPECT_EQ(colour, 0xFFFF0000u);  // colours were not chosen: still red
}

// A failed build reports to the debug output and leaves no display, and drawing without one
// reports as well instead of using the null pointer.
TEST_F(MeshDisplayTest, FailuresAreReported) {
  Renderer& r = start();
  Mesh empty;
  empty.createMeshDisplay(&r, false);
  EXPECT_TRUE(debug.contains("Mesh::createMeshDisplay - no vertices"));
  EXPECT_EQ(empty.getMeshDisplay(), nullptr);
  empty.renderMeshDisplay();
  EXPECT_TRUE(debug.contains("Mesh::renderMeshDisplay - meshDisplay not created"));

  Mesh broken;
  buildCube(broken, false);
  broken.setName("box");
  // One negative vertex index is enough for the mesh to be reported as wrongly triangled, and the
  // message carries the mesh name set above.
  broken.triangles[5].vertex[1] = -1;
  broken.createMeshDisplay(&r, false);
  EXPECT_TRUE(debug.contains("Mesh::createMeshDisplay - wrong triangled mesh:box"));
}

// Markers in any mix of cases choose the kind; the name goes on as the
// material writes it, and the texture manager lowers it for its key.
TEST(MeshTextureTest, MarkersChooseTheKind) {
  // The marker is cut out wherever it stands and the rest is joined, so glass!senvi-ball becomes
  // glassball. A 2 before the dash selects world space. NoTexture gives the kind kNone but keeps
  // its text as the name.
  const struct {
    const char* name;
    int32_t kind;
    bool worldSpace;
    const char* texture;
  } cases[] = {
      {"!envi2-water", MeshTexture::kCube, true, "water"},
      {"!envi-Sky", MeshTexture::kCube, false, "Sky"},
      {"!ENVI2-Water", MeshTexture::kCube, true, "Water"},
      {"glass!senvi-ball", MeshTexture::kSphereMap, false, "glassball"},
      {"!senvi2-chrome", MeshTexture::kSphereMap, true, "chrome"},
      {"NoTexture", MeshTexture::kNone, false, "NoTexture"},
      {"Wall", MeshTexture::kPlain, false, "Wall"},
  };
  for (const auto& c : cases) {
    MeshTexture texture{String(c.name)};
    EXPECT_EQ(texture.getKind(), c.kind) << c.name;
    EXPECT_EQ(texture.isWorldSpace(), c.worldSpace) << c.name;
    EXPECT_EQ(texture.getTextureName(), c.texture) << c.name;
  }
}

}  // namespace
