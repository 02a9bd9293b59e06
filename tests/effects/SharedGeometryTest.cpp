// The mechanisms several effects share: the box layout, the flat quad and
// the chain-following rule.
#include <gtest/gtest.h>

#include "effects/BoxLayout.h"
#include "effects/ChainFollowing.h"
#include "effects/FlatQuad.h"
#include "scene/Mesh.h"

namespace {

void expectNear(const Vector& actual, const Vector& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A mesh set up as the box owners set theirs up: one texture channel, one
// colour used by every corner.
void prepare(Mesh& mesh) {
  mesh.setMaterialCount(1);
  mesh.setTextureChannelCount(1);
  mesh.addColors(1, false);
}

TEST(BoxLayout, CornersNormalsAndTheirOrder) {
  Mesh mesh;
  prepare(mesh);
  BoxLayout::append(mesh, Vector(0, 0, 0), Vector(20, 20, 20));
  mesh.resetOffsets();
  expectNear(mesh.getVertex(0), Vector(-20, 20, -20));
  expectNear(mesh.getVertex(7), Vector(20, -20, 20));
  expectNear(mesh.getVertex(3), Vector(20, -20, -20));  // bits 0 and 1: right and down
  expectNear(mesh.getNormal(0), Vector(-0.577f, 0.577f, -0.577f));
  expectNear(mesh.getNormal(6), Vector(-0.577f, -0.577f, 0.577f));
}

TEST(BoxLayout, EverySideShowsTheWholeTextureAndFacesOutward) {
  Mesh mesh;
  prepare(mesh);
  const Vector centre(5, -3, 2);
  BoxLayout::append(mesh, centre, Vector(1, 2, 3));
  mesh.resetOffsets();
  TextureFaceChannel* faces = mesh.getTextureFaceChannel(0);
  const int evenCorners[3] = {0, 1, 2}, oddCorners[3] = {2, 3, 0};
  for (int t = 0; t < BoxLayout::kTriangles; ++t) {
    const Triangle& triangle = mesh.getTriangle(t);
    const int* expected = (t % 2 == 0) ? evenCorners : oddCorners;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(faces->getFace(t).index[k], expected[k]) << "triangle " << t;
      EXPECT_EQ(triangle.normal[k], triangle.vertex[k]);
      EXPECT_EQ(triangle.color[k], 0);
    }
    // Every triangle winds the same way seen from outside (the cross product
    // of its edges points away from the centre).
    Vector a = mesh.getVertex(triangle.vertex[0]);
    Vector b = mesh.getVertex(triangle.vertex[1]);
    Vector c = mesh.getVertex(triangle.vertex[2]);
    Vector ab = b - a, ac = c - a;
    Vector normal(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
    Vector outward = (a + b + c) - Vector(3 * centre.x, 3 * centre.y, 3 * centre.z);
    EXPECT_GT(normal.dot(outward), 0.0f) << "triangle " << t;
  }
}

TEST(BoxLayout, SecondBoxIndicesFollowTheFirst) {
  Mesh mesh;
  prepare(mesh);
  BoxLayout::append(mesh, Vector(0, 0, 0), Vector(1, 1, 1));
  BoxLayout::append(mesh, Vector(10, 0, 0), Vector(1, 1, 1));
  mesh.resetOffsets();
  EXPECT_EQ(mesh.getTriangle(12).vertex[0], 8);
  EXPECT_EQ(mesh.getTriangle(12).color[0], 0);
  EXPECT_EQ(mesh.getTextureFaceChannel(0)->getFace(12).index[0], 4);
  expectNear(mesh.getVertex(8), Vector(9, 1, -1));

  Vector corners[BoxLayout::kCorners];
  BoxLayout::writeCorners(corners, Vector(10, 0, 0), Vector(1, 1, 1));
  for (int e = 0; e < BoxLayout::kCorners; ++e) expectNear(corners[e], mesh.getVertex(8 + e));
}

// Two quads in one mesh of two channels, as the flare and the font's pages
// hold many: the second's indices follow the first's on every channel, each
// has its own colour, and the window's corners go to the corners in order.
TEST(FlatQuad, QuadsFollowEachOtherAndShowTheirWindowOnEveryChannel) {
  Mesh mesh;
  mesh.setMaterialCount(1);
  mesh.setTextureChannelCount(2);
  const Vector first[4] = {Vector(-1, 1, 0), Vector(1, 1, 0), Vector(1, -1, 0), Vector(-1, -1, 0)};
  const Vector second[4] = {Vector(2, 1, 5), Vector(4, 1, 5), Vector(4, -1, 5), Vector(2, -1, 5)};
  FlatQuad::append(mesh, first, Color(1, 0, 0, 1));
  FlatQuad::append(mesh, second, Color(0, 1, 0, 1), {0.25f, 0.5f, 3.0f, 0.75f});
  mesh.resetOffsets();
  ASSERT_EQ(mesh.vertices.getCount(), 8);
  ASSERT_EQ(mesh.triangles.getCount(), 4);
  expectNear(mesh.getVertex(6), Vector(4, -1, 5));
  EXPECT_EQ(mesh.getColor(1).g, 1.0f);
  const int corners[2][3] = {{0, 1, 2}, {2, 3, 0}};
  const float window[4][2] = {{0.25f, 0.5f}, {3.0f, 0.5f}, {3.0f, 0.75f}, {0.25f, 0.75f}};
  for (int channel = 0; channel < 2; ++channel) {
    for (int t = 0; t < 2; ++t) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(mesh.getTriangle(2 + t).vertex[k], 4 + corners[t][k]);
        EXPECT_EQ(mesh.getTriangle(2 + t).color[k], 1);
        EXPECT_EQ(mesh.getTextureFaceChannel(channel)->getFace(2 + t).index[k], 4 + corners[t][k]);
      }
    }
    const TextureCoordChannel& coords = *mesh.getTextureCoordChannel(channel);
    EXPECT_EQ(coords.coords[2].u, 1.0f);  // the first quad's whole picture
    EXPECT_EQ(coords.coords[3].v, 1.0f);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(coords.coords[4 + k].u, window[k][0]) << "corner " << k;
      EXPECT_EQ(coords.coords[4 + k].v, window[k][1]) << "corner " << k;
    }
  }
}

TEST(ChainFollowing, EveryLinkKeepsItsLengthAndTurnsByTheFactor) {
  struct Row {
    float factor;
    const char* what;
  };
  const Row rows[] = {{0.0f, "keeps the first link's direction"}, {1.0f, "points at where each point lay"},
                      {0.7f, "turns part of the way"}};
  for (const Row& row : rows) {
    Vector points[5] = {Vector(0, 0, 0), Vector(0, 1, 0), Vector(3, 1, 0), Vector(3, 5, 0), Vector(-2, 5, 1)};
    ChainFollowing::pull(points, 5, 2.0f, row.factor);
    for (int k = 2; k < 5; ++k) EXPECT_NEAR((points[k] - points[k - 1]).length(), 2.0f, 1e-5f) << row.what;
    expectNear(points[1], Vector(0, 1, 0));
    if (row.factor == 0.0f) expectNear(points[4], Vector(0, 7, 0));
    if (row.factor == 1.0f) expectNear(points[2], Vector(2, 1, 0));  // towards (3, 1, 0)
  }
}

TEST(ChainFollowing, CoincidentRootPointsStartUpward) {
  Vector points[3] = {Vector(4, 4, 4), Vector(4, 4, 4), Vector(4, 4, 4)};
  ChainFollowing::pull(points, 3, 25.0f, 0.95f);
  expectNear(points[2], Vector(4, 29, 4));
}

}  // namespace
