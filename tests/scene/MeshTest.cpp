// Mesh: building, the stored record (damaged ones included), edges, normals
// and bounds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "scene/Mesh.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"

namespace {

// A unit cube of 8 corners and 12 outward-facing triangles.
void buildCube(Mesh& mesh) {
  Vector* v = mesh.setVertexCount(8);
  // The bits of the index are the coordinates: bit 0 gives x, bit 1 gives y and bit 2 gives z, so
  // corner 5 (binary 101) lies at (1,0,1). The face table and the tests that pick a corner by
  // number depend on this numbering.
  for (int i = 0; i < 8; ++i) v[i].set((i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 1.0f : 0.0f);
  // Two triangles to a side, in the order z=0, z=1, y=0, y=1, x=0, x=1. The vertex order decides
  // which way is out: for {4, 5, 6} the edges (1,0,0) and (0,1,0) have the cross product (0,0,1),
  // pointing out of the z=1 side. Tests address triangles by their place here, so reordering the
  // rows changes what they check.
  const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                            {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  mesh.setNormalCount(8);
  mesh.setMaterialCount(1);
  Triangle* t = mesh.setTriangleCount(12);
  // Normals and colours take over the vertex indices, which is why there are as many normals as
  // corners. No colours are created here, so the record of a bare cube holds a colour count of 0.
  for (int i = 0; i < 12; ++i) t[i].setVertices(faces[i][0], faces[i][1], faces[i][2]).setNormalsFromVertices().setColorsFromVertices().setMaterial(0);
}

// An append with its flag set marks the element count from before the append as the offset for
// what follows. Each kind of element has its own mark, and addOffsets adds the marks to indices
// that were written as if the appended part stood alone.
TEST(MeshBuilderTest, AppendOffsetsTurnLocalIndicesAbsolute) {
  Mesh mesh;
  mesh.setVertexCount(10);
  // Appending nothing with the flag set still moves the mark: it becomes 10 while the count stays
  // 10.
  mesh.addVertices(0, true);
  EXPECT_EQ(mesh.vertexOffset, 10);
  EXPECT_EQ(mesh.vertices.getCount(), 10);
  mesh.addVertices(4, true);
  EXPECT_EQ(&mesh.getVertex(0), mesh.vertices.at(10));
  mesh.setTextureChannelCount(1);
  mesh.getTextureCoordChannel(0)->addCoords(3, true, 2);
  // The second append moves the channel's mark from 0 to 3, so local coordinate 0 becomes 3 below.
  mesh.getTextureCoordChannel(0)->addCoords(3, true, 2);
  mesh.addTriangles(1, true);
  Triangle& t = mesh.getTriangle(0);
  t.setVertices(0, 1, 2).setNormalsFromVertices().setColorsFromVertices();
  // Vertex 0 becomes 0 + 10, while the normal mark is still 0 and leaves normal 2 as it was.
  t.addOffsets(mesh);
  EXPECT_EQ(t.vertex[0], 10);
  EXPECT_EQ(t.normal[2], 2);  // no normals were appended with a mark
  TextureFace* face = mesh.getTextureFaceChannel(0)->addFaces(1, true);
  face->set(0, 1, 2).addOffset(mesh, 0);
  EXPECT_EQ(face->index[0], 3);
  mesh.resetOffsets();
  EXPECT_EQ(&mesh.getVertex(0), mesh.vertices.at(0));
  EXPECT_EQ(mesh.getTextureCoordChannel(0)->appendOffset, 0);
}

// Asking for the channel count that is already there keeps the channels and their coordinates. A
// different count, here 1 after a second channel was added by hand, replaces them with empty ones.
TEST(MeshBuilderTest, ChannelCountsAndMaterials) {
  Mesh mesh;
  mesh.setTextureChannelCount(1);
  mesh.getTextureCoordChannel(0)->setCoordCount(5, 2);
  mesh.setTextureChannelCount(1);
  EXPECT_EQ(mesh.getTextureCoordChannel(0)->coords.getCount(), 5);  // kept
  mesh.textureCoordChannels.add(RefPtr<TextureCoordChannel>(new TextureCoordChannel));
  mesh.setTextureChannelCount(1);
  EXPECT_EQ(mesh.textureCoordChannels.getCount(), 1);
  EXPECT_EQ(mesh.getTextureCoordChannel(0)->coords.getCount(), 0);  // replaced

  mesh.setMaterialCount(3);
  // The return value is the index of the first new material, equal to the old count of 3. The new
  // ones are therefore 3 and 4, and the last of them is used to check the defaults.
  EXPECT_EQ(mesh.addMaterials(2), 3);
  const Material& m = mesh.getMaterial(4);
  EXPECT_EQ(m.name, "0");
  EXPECT_TRUE(m.twoSided);
  EXPECT_FALSE(m.lit);
  EXPECT_EQ(m.srcBlend, 1);
  EXPECT_EQ(m.destBlend, 0);
  EXPECT_EQ(m.blendOperation, 0);
  EXPECT_EQ(m.textureNames.getCount(), 0);
}

// Writes meshes to files in a temporary directory and reads them back, either through import or as
// raw bytes that a test can measure and alter.
class MeshRecordTest : public ::testing::Test {
 protected:
  String path(const char* name) { return String(dir.file(name).c_str()); }

  std::vector<unsigned char> bytesOf(const String& p) {
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(p.getChars(), "rb");
    // The character is kept in an int so that a stored byte 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return bytes;
  }

  void write(const String& p, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(p.getChars(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  TempDir dir;
};

// Pins down the record's size and the position of its flags: 5 + 4 + 32 + 40 + 2 + 12 + 64 = 159
// bytes. A change here means that files already written no longer match the reader.
TEST_F(MeshRecordTest, EmptyMeshLayout) {
  Mesh mesh;
  {
    // The inner block ends the writer's life before the file is read back.
    wFile out(path("empty.bin"), true);
    mesh.serialize(out);
  }
  std::vector<unsigned char> bytes = bytesOf(path("empty.bin"));
  // name (5) + reserved + 8 counts + bounds (40) + 2 flags + 3 counts + identity (64)
  ASSERT_EQ(bytes.size(), 5u + 4 + 8 * 4 + 40 + 2 + 3 * 4 + 64);
  EXPECT_EQ(bytes[5 + 4 + 32 + 40], 1);      // shadowDataDirty
  EXPECT_EQ(bytes[5 + 4 + 32 + 40 + 1], 1);  // skinWeightsPending
  float m00, m01;
  // The matrix starts at byte 159 - 64 = 95, which is not aligned for a float, so the values are
  // copied out instead of read through a cast pointer.
  std::memcpy(&m00, &bytes[bytes.size() - 64], 4);
  std::memcpy(&m01, &bytes[bytes.size() - 60], 4);
  EXPECT_EQ(m00, 1.0f);
  EXPECT_EQ(m01, 0.0f);
}

// Values are mostly set at an index other than 0, so that a reader that loses its place in an
// array or swaps two fields shows up as a wrong value.
TEST_F(MeshRecordTest, RoundTripKeepsEveryStoredField) {
  Mesh mesh;
  buildCube(mesh);
  mesh.setName("cube");
  mesh.setColorCount(8);
  mesh.getColor(3).set(0.1f, 0.2f, 0.3f, 0.4f);
  Material& material = mesh.getMaterial(0);
  material.textureNames.add(String("wall"));
  material.lit = true;
  material.blendOperation = 1;
  mesh.setTextureChannelCount(1);
  mesh.getTextureCoordChannel(0)->setCoordCount(3, 2)[2].set(0.5f, 0.25f, 0, 0);
  TextureFace* faces = mesh.getTextureFaceChannel(0)->setFaceCount(12);
  for (int i = 0; i < 12; ++i) faces[i].set(0, 1, 2);
  VertexWeights* weights = mesh.setVertexWeightCount(8);
  weights[1].weights.add(BoneWeight().set(0.75f, 2));
  weights[1].extraBone = 3;
  mesh.generateBoundingBox(Matrix());
  // This has to run before the mesh is written: it fills in the neighbours compared below and
  // clears shadowDataDirty, which is one of the two flags in the record.
  mesh.prepareShadowData();
  {
    wFile out(path("cube.vyn"), true);
    mesh.serialize(out);
  }
  Mesh back;
  wFile in(path("cube.vyn"), false);
  back.import(in);
  EXPECT_FALSE(in.isDamaged());
  EXPECT_EQ(back.getName(), "cube");
  ASSERT_EQ(back.triangles.getCount(), 12);
  for (int t = 0; t < 12; ++t) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(back.triangles[t].vertex[k], mesh.triangles[t].vertex[k]);
      EXPECT_EQ(back.triangles[t].neighbour[k], mesh.triangles[t].neighbour[k]);
    }
  }
  // Exact comparison is right here, because a stored float has to come back with the same value,
  // not merely a close one.
  EXPECT_EQ(back.getColor(3).b, 0.3f);
  EXPECT_EQ(back.getMaterial(0).textureNames[0], "wall");
  EXPECT_TRUE(back.getMaterial(0).lit);
  EXPECT_EQ(back.getMaterial(0).blendOperation, 1);
  EXPECT_EQ(back.getTextureCoordChannel(0)->getCoord(2).u, 0.5f);
  EXPECT_EQ(back.getTextureCoordChannel(0)->components, 2);
  EXPECT_EQ(back.getVertexWeights(1).weights[0].bone, 2);
  EXPECT_EQ(back.getVertexWeights(1).extraBone, 3);
  EXPECT_EQ(back.bounds.radius, mesh.bounds.radius);
  EXPECT_FALSE(back.shadowDataDirty);
  // Face normals have no flag in the record, so a loaded mesh counts them as stale until they are
  // calculated.
  EXPECT_TRUE(back.faceNormalsDirty);
  EXPECT_EQ(back.vertexOffset, 0);
}

TEST_F(MeshRecordTest, DamagedRecordsFailCleanly) {
  Mesh mesh;
  buildCube(mesh);
  {
    wFile out(path("good.bin"), true);
    mesh.serialize(out);
  }
  std::vector<unsigned char> good = bytesOf(path("good.bin"));
  // The sum is 5 + 4 + 100 + 100 + 4 = 213. Normals and vertices take 12 bytes each after their
  // 4-byte count, and the colours are just a count of 0. Giving buildCube colours would move the
  // triangle count away from here.
  const size_t trianglesAt = 5 + 4 + (4 + 8 * 12) + (4 + 8 * 12) + 4;  // name, reserved, vertices, normals, colours
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"cut in the middle", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2)});
  // Ten bytes short leaves the closing 64-byte matrix incomplete while what comes before it is
  // whole, so the damage shows at the very end of the import.
  cases.push_back({"cut before the skin matrix", std::vector<unsigned char>(good.begin(), good.end() - 10)});
  std::vector<unsigned char> hugeCount = good;
  ASSERT_GT(hugeCount.size(), trianglesAt + 3);
  // Byte 3 is the top byte of the little-endian count, which turns 12 into 0x7F00000C, that is
  // 2130706444 triangles.
  hugeCount[trianglesAt + 3] = 0x7F;
  cases.push_back({"absurd triangle count", hugeCount});
  for (const Case& c : cases) {
    write(path("bad.bin"), c.bytes);
    DebugCapture capture;
    Mesh back;
    wFile in(path("bad.bin"), false);
    back.import(in);
    EXPECT_TRUE(in.isDamaged()) << c.name;
    EXPECT_EQ(back.triangles.getCount(), 0) << c.name;
    // The vertices come before the triangles in the record and may have been read in full, yet a
    // damaged record must leave nothing behind, not a half-filled mesh.
    EXPECT_EQ(back.vertices.getCount(), 0) << c.name;
  }
}

TEST_F(MeshRecordTest, TrianglesNamingMissingVerticesAreSkipped) {
  Mesh mesh;
  buildCube(mesh);
  // One index above the last corner, 7, and one below zero, so both ends of the range are tested.
  mesh.triangles[4].vertex[1] = 99;
  mesh.triangles[7].vertex[0] = -3;
  {
    wFile out(path("bad-index.bin"), true);
    mesh.serialize(out);
  }
  DebugCapture capture;
  Mesh back;
  wFile in(path("bad-index.bin"), false);
  back.import(in);
  // Bad indices are not damage: the record has its full length, so the file stays in order and
  // just the two triangles are left out, 12 - 2 = 10.
  EXPECT_FALSE(in.isDamaged());
  ASSERT_EQ(back.triangles.getCount(), 10);
  // With triangle 4 dropped, the old triangle 5 moves down into its place.
  EXPECT_EQ(back.triangles[4].vertex[0], mesh.triangles[5].vertex[0]);  // order kept
  // Told once for the mesh, on the console only.
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"NotFoundContainerFile1" + dir.file("bad-index.bin")});
  EXPECT_EQ(capture.consoleLines(),
            std::vector<std::string>{"Mesh::import - triangles with an index out of range skipped:[] 2 in " +
                                     dir.file("bad-index.bin")});
}

// A neighbour word packs the triangle across the edge into the low 27 bits and that triangle's own
// edge number above them: edge 2 of triangle 5 is (2 << 27) + 5 = 268435461. In a closed mesh the
// words on both sides of an edge name each other.
TEST(MeshGeometryTest, ClosedCubeHasEveryEdgeConnected) {
  Mesh mesh;
  buildCube(mesh);
  mesh.setName("cube");
  DebugCapture capture;
  mesh.generateWingedEdgeArray();
  for (int t = 0; t < 12; ++t) {
    for (int e = 0; e < 3; ++e) {
      int32_t word = mesh.triangles[t].neighbour[e];
      int32_t other = word & ((1 << 27) - 1);
      int32_t otherEdge = word >> 27;
      // These two checks stop the test before the word is used as an index into the triangles.
      ASSERT_NE(word, kOpenEdge);
      ASSERT_LT(other, 12);
      // The word on the other side points back here.
      EXPECT_EQ(mesh.triangles[other].neighbour[otherEdge], (e << 27) + t);
    }
  }
  // Exactly two lines means start and end, with no report of unconnected or crowded edges in
  // between.
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0], "ShadowMeshGeneration for Mesh:[cube] start : triangleCount[12]");
  EXPECT_EQ(capture.lines()[1], "ShadowMeshGeneration for Mesh:[cube] end");
  EXPECT_FALSE(mesh.shadowDataDirty);
}

// A lone triangle has nothing across its three edges. In the fan, three triangles share the edge
// between vertices 0 and 1, so no single neighbour can be named and the word keeps the value for
// not computed.
TEST(MeshGeometryTest, OpenAndCrowdedEdges) {
  Mesh single;
  single.setVertexCount(3);
  single.setTriangleCount(1)->setVertices(0, 1, 2);
  DebugCapture capture;
  single.generateWingedEdgeArray();
  for (int e = 0; e < 3; ++e) EXPECT_EQ(single.triangles[0].neighbour[e], kOpenEdge);
  EXPECT_TRUE(capture.contains("Mesh::generateWingedEdgeArray - unconnected edges:(3)"));

  Mesh fan;
  fan.setVertexCount(5);
  Triangle* t = fan.setTriangleCount(3);
  t[0].setVertices(0, 1, 2);
  t[1].setVertices(1, 0, 3);
  t[2].setVertices(0, 1, 4);
  capture.clear();
  fan.generateWingedEdgeArray();
  EXPECT_TRUE(capture.contains("Mesh::generateWingedEdgeArray - several connected edges:(3)"));
  EXPECT_EQ(fan.triangles[0].neighbour[0], kNeighbourNotComputed);
}

TEST(MeshGeometryTest, NormalsAndBounds) {
  Mesh mesh;
  buildCube(mesh);
  mesh.calculateVertexNormals();
  // Corner 7 (1,1,1) touches the +x, +y and +z faces.
  Vector corner = mesh.normals[7];
  EXPECT_GT(corner.x, 0.0f);
  EXPECT_GT(corner.y, 0.0f);
  EXPECT_GT(corner.z, 0.0f);
  EXPECT_FLOAT_EQ(mesh.triangles[2].faceNormal.z, 1.0f);  // the z = 1 face
  Vector before = mesh.normals[0];
  // Marking the face normals stale forces them to be worked out again. The second result must
  // equal the first exactly, so nothing may pile up from one run to the next.
  mesh.faceNormalsDirty = true;
  mesh.calculateVertexNormals();
  EXPECT_EQ(mesh.normals[0].x, before.x);

  // The matrix moves the box but does not resize it: centre x is 0.5 + 10, and the radius stays
  // half the unit cube's diagonal, sqrt(3) / 2.
  Matrix shift;
  shift.setTranslation(Vector(10, 0, 0));
  mesh.generateBoundingBox(shift);
  EXPECT_FLOAT_EQ(mesh.bounds.centre.x, 10.5f);
  EXPECT_FLOAT_EQ(mesh.bounds.min.x, 10.0f);
  EXPECT_FLOAT_EQ(mesh.bounds.max.y, 1.0f);
  EXPECT_NEAR(mesh.bounds.radius, 0.8660254f, 1e-6f);

  Mesh degenerate;
  degenerate.setVertexCount(3);
  // Two equal corners span no area and have no direction of their own. The result must still be a
  // usable normal, with y = 1.
  degenerate.setTriangleCount(1)->setVertices(0, 0, 1);
  degenerate.calculateFaceNormals();
  EXPECT_EQ(degenerate.triangles[0].faceNormal.y, 1.0f);

  Mesh empty;
  // With no vertices the box keeps its inverted start values, min above max, so code that reads it
  // must expect that. The radius is 0.
  empty.generateBoundingBox(Matrix());
  EXPECT_EQ(empty.bounds.radius, 0.0f);
  EXPECT_EQ(empty.bounds.min.x, 100000.0f);
  EXPECT_EQ(empty.bounds.max.z, -100000.0f);
}

}  // namespace
