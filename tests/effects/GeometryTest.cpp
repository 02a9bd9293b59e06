// The geometry the effects build: counts, placements under a seeded
// generator, and the device limits the strands are clamped to.
#include <cmath>

#include "effects/Effect35.h"
#include "effects/Effect36.h"
#include "effects/Effect37.h"
#include "support/DrawerFixture.h"

namespace {

void expectNear(const Vector& actual, const Vector& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Four vertices of a square in one mesh node and, in a second node, a line
// of three vertices without triangles.
const char* const kStrandObject =
    "DEF square Transform { translation 0 0 100 children [ Shape { geometry IndexedFaceSet { "
    "coord Coordinate { point [ -10 -10 0, 10 -10 0, 10 10 0, -10 10 0 ] } "
    "coordIndex [ 0 1 2 -1, 0 2 3 -1 ] } } ] }\n"
    "DEF line Transform { children [ Shape { geometry IndexedLineSet { "
    "coord Coordinate { point [ 0 0 0, 1 0 0, 2 0 0 ] } coordIndex [ 0 1 2 -1 ] } } ] }\n";

class GeometryTest : public DrawerFixture {};

TEST_F(GeometryTest, BoxesAreAddedMovedAndDroppedByASecondInit) {
  picture("tronic3", Color(1, 0, 0, 1));
  Effect35 boxes(renderer.get());
  boxes.init("tronic3");
  boxes.addBox(Vector(0, 0, 0), 20.0f);
  boxes.addBox(Vector(100, 0, 0), 5.0f);
  EXPECT_EQ(boxes.getBoxCount(), 2);
  Mesh& mesh = *boxes.getMesh();
  EXPECT_EQ(mesh.triangles.getCount(), 24);
  EXPECT_EQ(mesh.getTextureCoordChannel(0)->coords.getCount(), 8);
  EXPECT_FALSE(mesh.getMaterial(0).twoSided);
  EXPECT_STREQ(mesh.getMaterial(0).textureNames[0].getChars(), "tronic3");
  expectNear(mesh.vertices[0], Vector(-20, 20, -20));
  expectNear(mesh.vertices[7], Vector(20, -20, 20));
  expectNear(mesh.normals[0], Vector(-0.577f, 0.577f, -0.577f));

  boxes.setBox(1, Vector(0, 50, 0), 10.0f);
  expectNear(mesh.vertices[8], Vector(-10, 60, -10));
  expectNear(mesh.normals[8], Vector(-0.577f, 0.577f, -0.577f));

  boxes.init("tronic3");
  EXPECT_EQ(boxes.getBoxCount(), 0);
}

TEST_F(GeometryTest, EveryMeshNodeWithTrianglesGetsOneStrandPerVertex) {
  object("strands", kStrandObject);
  Effect36 effect(renderer.get());
  effect.init("strands");
  ASSERT_EQ(effect.getStrandSetCount(), 1);
  StrandSet& set = *effect.getStrandSet(0);
  EXPECT_EQ(set.getStrandCount(), 4);
  EXPECT_EQ(set.getPointsPerStrand(), 16);
  EXPECT_EQ(set.getPointCount(), 64);
  EXPECT_EQ(set.getLineCount(), 60);
  EXPECT_EQ(set.getPointColour(0), Color(1, 0.6f, 0.3f, 1).toARGB());
  EXPECT_EQ(set.getPointColour(8), Color(0.5f, 0.3f, 0.15f, 1).toARGB());
}

// Every point starts at its root plus three draws times 50 taken as z, y, x.
TEST_F(GeometryTest, StrandsStartScatteredAroundTheirRootsInDrawOrder) {
  object("strands", kStrandObject);
  seedRandom(77);
  Effect36 effect(renderer.get());
  effect.init("strands");
  seedRandom(77);
  const Vector root(-1, -1, -10);  // the first vertex, scaled to engine units, z mirrored, moved by -10
  for (int k = 0; k < 16; ++k) {
    float z = randomFloat() * 50.0f, y = randomFloat() * 50.0f, x = randomFloat() * 50.0f;
    expectNear(effect.getStrandSet(0)->getStrand(0)[k], root + Vector(x, y, z));
  }
}

TEST_F(GeometryTest, AStrandFollowsItsMovingRootLinkByLink) {
  object("strands", kStrandObject);
  Effect36 effect(renderer.get());
  effect.init("strands");
  StrandSet& set = *effect.getStrandSet(0);
  Matrix moved(Vector(0, 0, 500));
  set.update(moved);
  const Vector* strand = set.getStrand(0);
  expectNear(strand[0], Vector(-1, -1, 490));
  expectNear(strand[1], strand[0]);
  for (int k = 2; k < 16; ++k) EXPECT_NEAR((strand[k] - strand[k - 1]).length(), 25.0f, 1e-3f);
}

TEST_F(GeometryTest, StrandsBeyondTheDeviceLimitsAreCutOff) {
  object("strands", kStrandObject);
  renderer->getDeviceCaps()->maxVertexIndex = 40;
  renderer->getDeviceCaps()->maxPrimitiveCount = 50;
  Effect36 effect(renderer.get());
  effect.init("strands");
  StrandSet& set = *effect.getStrandSet(0);
  EXPECT_EQ(set.getPointCount(), 40);
  EXPECT_EQ(set.getLineCount(), 50);
  // Lines reaching beyond point 39 become (0, 0).
  uint16_t* indices = set.getIndexBuffer()->lock(0, -1, false);
  ASSERT_NE(indices, nullptr);
  EXPECT_EQ(indices[2 * 30], 32);  // strand 2, segment 0: points 32 and 33
  EXPECT_EQ(indices[2 * 30 + 1], 33);
  EXPECT_EQ(indices[2 * 36], 38);  // points 38 and 39 are the last in the buffer
  EXPECT_EQ(indices[2 * 36 + 1], 39);
  EXPECT_EQ(indices[2 * 37], 0);
  EXPECT_EQ(indices[2 * 37 + 1], 0);
  EXPECT_EQ(indices[2 * 49 + 1], 0);
  set.getIndexBuffer()->unLock();
}

TEST_F(GeometryTest, SphereStrandRootsLieOnTheSphereAndFollowTheirFormula) {
  Effect37 effect(renderer.get());
  effect.init();
  SphereStrandSet& set = *effect.getStrandSet(0);
  EXPECT_EQ(set.getStrandCount(), 1000);
  EXPECT_EQ(set.getPointCount(), 16000);
  EXPECT_EQ(set.getLineCount(), 15000);
  const float pi = 3.14159265f;
  Matrix aboutX, aboutY;
  aboutX.setRotationX((std::sin(std::sin(0.0f)) + 0.3f * std::sin(std::cos(0.0f))) * pi);
  aboutY.setRotationY((std::cos(std::cos(0.0f)) + 0.3f * std::cos(std::sin(0.0f))) * pi);
  Vector expected(0, 0, 1);
  expected.transformCoord(aboutX);
  expected.transformCoord(aboutY);
  expected.scale(500.0f);
  expectNear(set.rootPoint(0), expected);
  for (float t : {0.0f, 7.5f, 100.0f}) {
    set.setTime(t);
    for (int r : {0, 1, 499, 999}) EXPECT_NEAR(set.rootPoint(r).length(), 500.0f, 0.01f) << r << " at " << t;
  }
  // Half brightness at the root, full in the middle.
  EXPECT_EQ(set.getPointColour(0), Color(0.5f, 0.3f, 0.15f, 1).toARGB());
  EXPECT_EQ(set.getPointColour(8), Color(1, 0.6f, 0.3f, 1).toARGB());
}

TEST_F(GeometryTest, SphereStrandTimeRunsAtTwoThirds) {
  Effect37 effect(renderer.get());
  effect.init();
  effect.update(1.5);
  EXPECT_DOUBLE_EQ(effect.getTime(), 1.0);
}

}  // namespace
