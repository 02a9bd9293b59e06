// Stored records and scenes that fuzzing found mishandled, kept as
// regression cases: each must import as damaged, without a sanitizer report.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/wFile.h"
#include "rendering/RendererFixture.h"
#include "scene/CoordKeys.h"
#include "scene/MeshContainer.h"
#include "scene/MeshDisplay.h"
#include "scene/OneDirectionalLight.h"
#include "support/DebugCapture.h"
#include "support/SampleScene.h"
#include "support/TempDir.h"

namespace {

struct DamagedRecord {
  const char* what;
  std::string bytes;
};

// Counts near 2^31: the size check itself overflowed before the counts were bounded.
const DamagedRecord damagedCoordKeys[] = {
    {"key and coordinate counts near 2^31", std::string("\0\0\0\0" "\x7f\x7f\x7f\x7f" "\x7f\x7f\x7f\x7f", 12)},
    {"huge coordinate count, two keys", std::string("\0\0\0\0" "\x02\0\0\0" "\xff\xff\xff\x7f", 12)},
};

TEST(FuzzFindingsTest, CoordKeysWithHugeCountsAreDamaged) {
  TempDir dir;
  DebugCapture debug;
  for (const DamagedRecord& record : damagedCoordKeys) {
    SCOPED_TRACE(record.what);
    std::string path = dir.file("keys.bin");
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(record.bytes.data(), 1, record.bytes.size(), out);
    std::fclose(out);
    wFile file(String(path.c_str()), false);
    CoordKeys keys;
    keys.import(file);
    EXPECT_TRUE(file.isDamaged());
    EXPECT_EQ(keys.keys.getCount(), 0);
    EXPECT_EQ(keys.keyValues.getCount(), 0);
  }
}

class FuzzFindingsSceneTest : public RendererFixture {};

// A light entry says "directional" while its record carries another type: it
// imported cleanly and was written back with a type no reader knows.
TEST_F(FuzzFindingsSceneTest, LightRecordOfAnotherTypeIsDamaged) {
  Renderer& r = start();
  TempDir dir;
  String path(dir.file("scene.bin").c_str());
  {
    MeshContainer scene(&r, "scene");
    scene.addLight(RefPtr<OneLight>(new OneDirectionalLight("sun", &r)), "");
    wFile out(path, true);
    scene.serialize(out);
  }
  std::string bytes;
  {
    std::ifstream in(dir.file("scene.bin"), std::ios::binary);
    ASSERT_TRUE(in.is_open());
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
  }
  const std::string record("\x03\0\0\0sun\0\x02\0\0\0", 12);
  size_t at = bytes.find(record);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at + 8, 4, std::string("\x02\0\xfa\x03", 4));
  {
    std::ofstream out(dir.file("scene.bin"), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  MeshContainer back(&r);
  wFile in(path, false);
  back.import(in);
  EXPECT_TRUE(in.isDamaged());
  EXPECT_FALSE(back.link());
}

}  // namespace

namespace {

// A coordinate channel storing a component count far beyond four made the
// display's vertex stride overflow when the scene was linked.
TEST_F(FuzzFindingsSceneTest, CoordinateChannelWithAbsurdComponentsIsDamaged) {
  Renderer& r = start();
  TempDir dir;
  String path(dir.file("mesh.bin").c_str());
  Mesh mesh;
  mesh.setVertexCount(3);
  mesh.setMaterialCount(1);
  mesh.setTriangleCount(1)->setVertices(0, 1, 2).setMaterial(0);
  mesh.setTextureChannelCount(1);
  mesh.getTextureCoordChannel(0)->setCoordCount(3, 2);
  mesh.getTextureFaceChannel(0)->setFaceCount(1)->set(0, 1, 2);
  mesh.getTextureCoordChannel(0)->components = 1601974308;
  {
    wFile out(path, true);
    mesh.serialize(out);
  }
  Mesh back;
  wFile in(path, false);
  back.import(in);
  EXPECT_TRUE(in.isDamaged());
  EXPECT_EQ(back.triangles.getCount(), 0);
  // A builder that sets such a count still gets a display it can draw.
  mesh.createMeshDisplay(&r, false);
  ASSERT_NE(mesh.getMeshDisplay(), nullptr);
  EXPECT_EQ(mesh.getMeshDisplay()->parts[0]->vertexBuffer->getVertexFormat()->getTexCoordSize(0), 4);
}

// Blend values from a stored material reach the renderer unchecked; the
// largest int overflowed the renderer's translation to the device's value.
TEST_F(FuzzFindingsSceneTest, StoredBlendValuesAtTheIntLimitsDrawWithoutOverflow) {
  Renderer& r = start();
  TempDir dir;
  String path(dir.file("scene.bin").c_str());
  {
    MeshContainer scene(&r, "scene");
    RefPtr<Mesh> mesh = triangleMesh("blended", 0);
    Material& material = mesh->getMaterial(0);
    material.blendOperation = INT_MAX;
    material.srcBlend = INT_MAX;
    material.destBlend = INT_MIN;
    RefPtr<OneMesh> node(new OneMesh(mesh, "node"));
    node->setScale(Vector(1, 1, 1));
    scene.addOneMesh(node, "");
    wFile out(path, true);
    scene.serialize(out);
  }
  MeshContainer back(&r);
  wFile in(path, false);
  back.import(in);
  ASSERT_FALSE(in.isDamaged());
  ASSERT_TRUE(back.link());
  r.beginScene();
  back.render(Matrix());
  r.endScene();
  // The blend factors arrive as the 32-bit words a wrapping +1 gives; the
  // operation is passed as it is.
  EXPECT_EQ(device().renderStates[D3DRS_BLENDOP], 0x7FFFFFFFu);
  EXPECT_EQ(device().renderStates[D3DRS_SRCBLEND], 0x80000000u);
  EXPECT_EQ(device().renderStates[D3DRS_DESTBLEND], 0x80000001u);
}

}  // namespace
