// The geometry the effects build: counts, placements under a seeded
// generator, and the device limits the strands are clamped to.
#include <cmath>

#include "effects/Effect10.h"
#include "effects/Effect18.h"
#include "effects/Effect2.h"
#include "effects/Effect33.h"
#include "effects/Effect35.h"
#include "effects/Effect36.h"
#include "effects/Effect37.h"
#include "effects/Effect5.h"
#include "support/DrawerFixture.h"

namespace {

// Builds each effect's geometry with known input and checks counts, positions, colours and indices
// against numbers worked out by hand or against the formula repeated in the test. Pictures and
// objects are registered under a name before the init that asks for them by that name. Where
// placement is random, the generator is seeded first, so that the same draws can be repeated for
// comparison. Most checks need only init and update, as the meshes and strand sets can be read
// without drawing. Vectors are compared axis by axis, so the tolerance bounds each component and
// not the distance.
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
  // The size is half the edge: 20 around the origin puts the corners at -20 and +20. Each box adds
  // 12 triangles and 8 vertices, while the 8 texture coordinates are shared by both boxes.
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
  // Normals belong to corners, not faces, and point diagonally outwards: 1 / sqrt(3) = 0.577 on
  // each axis.
  expectNear(mesh.normals[0], Vector(-0.577f, 0.577f, -0.577f));

  boxes.setBox(1, Vector(0, 50, 0), 10.0f);
  // Box 1 owns vertices 8 to 15. Its first corner is (0 - 10, 50 + 10, 0 - 10), so moving a box
  // rewrites its vertices in place.
  expectNear(mesh.vertices[8], Vector(-10, 60, -10));
  expectNear(mesh.normals[8], Vector(-0.577f, 0.577f, -0.577f));

  boxes.init("tronic3");
  EXPECT_EQ(boxes.getBoxCount(), 0);
}

TEST_F(GeometryTest, EveryMeshNodeWithTrianglesGetsOneStrandPerVertex) {
  object("strands", kStrandObject);
  Effect36 effect(renderer.get());
  effect.init("strands");
  // Only the square has triangles, so the line node gets no set. Four vertices give 4 x 16 = 64
  // points, and 15 lines between the 16 points of a strand give 60.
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
  // The same seed again, because init has used up the draws; the loop below then repeats those of
  // the first strand.
  seedRandom(77);
  const Vector root(-1, -1, -10);  // the first vertex, scaled to engine units, z mirrored, moved by -10
  for (int k = 0; k < 16; ++k) {
    // Initialisers in one declaration run from left to right, which fixes the order z, y, x. As
    // arguments of a single constructor call the three draws would have no fixed order.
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
  // Point 1 sits on the root itself, so the links of length 25 begin between points 1 and 2.
  expectNear(strand[1], strand[0]);
  for (int k = 2; k < 16; ++k) EXPECT_NEAR((strand[k] - strand[k - 1]).length(), 25.0f, 1e-3f);
}

TEST_F(GeometryTest, StrandsBeyondTheDeviceLimitsAreCutOff) {
  object("strands", kStrandObject);
  // The limits are lowered before the effect is built, so that its buffers are sized by them: 40
  // of 64 points and 50 of 60 lines remain.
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
  // Strand 0 at time 0: the z axis is turned about x by 0.3 sin(1) pi, about 0.79, then about y by
  // (cos(1) + 0.3) pi, about 2.64, and stretched to the radius of 500.
  aboutX.setRotationX((std::sin(std::sin(0.0f)) + 0.3f * std::sin(std::cos(0.0f))) * pi);
  aboutY.setRotationY((std::cos(std::cos(0.0f)) + 0.3f * std::cos(std::sin(0.0f))) * pi);
  Vector expected(0, 0, 1);
  expected.transformCoord(aboutX);
  expected.transformCoord(aboutY);
  expected.scale(500.0f);
  expectNear(set.rootPoint(0), expected);
  for (float t : {0.0f, 7.5f, 100.0f}) {
    set.setTime(t);
    // The root is only ever rotated, so its distance from the centre has to stay 500 at any time.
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

TEST_F(GeometryTest, TheTunnelIsOneSectionOfFifteenSegments) {
  picture("TUNNEL2", Color(1, 1, 1, 1));
  Effect10 tunnel(renderer.get());
  tunnel.init();
  Mesh& mesh = *tunnel.getMesh();
  EXPECT_EQ(mesh.triangles.getCount(), 30);
  EXPECT_EQ(mesh.vertices.getCount(), 30);
  // Two rings of 15 vertices but two rows of 16 texture coordinates: the extra column lets the
  // picture end at the seam without running backwards to its start.
  EXPECT_EQ(mesh.getTextureCoordChannel(0)->coords.getCount(), 32);
  EXPECT_EQ(mesh.getTextureFaceChannel(0)->faces.getCount(), 30);
  expectNear(mesh.vertices[0], Vector(0, 400, -5000), 0.05f);
  expectNear(mesh.vertices[15], Vector(0, 400, 5000), 0.05f);
  const TextureCoord& last = mesh.getTextureCoordChannel(0)->coords[31];
  EXPECT_FLOAT_EQ(last.u, 10.0f);
  EXPECT_FLOAT_EQ(last.v, 9.0f);
  // The seam: the last segment closes on vertex 0 with a column of its own.
  const Triangle& seam = mesh.triangles[28];
  EXPECT_EQ(seam.vertex[1], 0);
  EXPECT_EQ(mesh.getTextureFaceChannel(0)->faces[28].index[1], 15);
  EXPECT_EQ(mesh.triangles[29].vertex[0], 15);
  EXPECT_EQ(mesh.triangles[29].vertex[2], 14);
}

TEST_F(GeometryTest, TheTunnelSlidesByLessThanOneTextureRepeat) {
  picture("TUNNEL2", Color(1, 1, 1, 1));
  Effect10 tunnel(renderer.get());
  tunnel.init();
  struct Row {
    double time;
    float speed;
    float shift;
  };
  // Nine repeats over a length of 10000 make one repeat 1111.11. Only the fraction of time x speed
  // counts: 2.25 and 0.25 both give 277.78, and -0.25 wraps to 0.75, which is 833.33.
  const Row rows[] = {{1.0, 0.0f, 0.0f}, {1.0, 2.25f, 277.78f}, {1.0, 0.25f, 277.78f}, {1.0, -0.25f, 833.33f}};
  for (const Row& row : rows) {
    Effect10 t(renderer.get());
    t.init();
    t.update(row.time);
    t.setSpeed(row.speed);
    EXPECT_NEAR(t.getShift(), row.shift, 0.05f) << row.speed;
  }
  // Init leaves the display unbuilt; the first render builds it, inside a scene bracket.
  EXPECT_FALSE(tunnel.isDisplayBuilt());
  renderer->beginScene();
  tunnel.render(nullptr, 1);
  renderer->endScene();
  EXPECT_TRUE(tunnel.isDisplayBuilt());
}

// A picture of 2 x 3 pixels: opaque red, transparent green, and four
// half-transparent greys.
RefPtr<Image> smallPicture() {
  RefPtr<Image> picture(new Image);
  picture->create(2, 3);
  uint32_t* pixels = picture->getPixels();
  pixels[0] = 0xFFFF0000u;
  pixels[1] = 0x0000FF00u;
  for (int p = 2; p < 6; ++p) pixels[p] = 0x96808080u;
  return picture;
}

// Half the height is alpha / 1.5: 255 gives 170, 0x96 = 150 gives 100, and 0 gives 0. Each pixel
// covers 11 x 11, so the 2 x 3 picture spans -11 to 11 in x and -16.5 to 16.5 in z.
TEST_F(GeometryTest, EveryPixelBecomesABoxAsTallAsItsAlpha) {
  Effect5 relief(renderer.get());
  relief.init(smallPicture());
  Mesh& mesh = *relief.getMesh();
  EXPECT_EQ(mesh.triangles.getCount(), 12 * 6);
  EXPECT_EQ(mesh.vertices.getCount(), 8 * 6);
  EXPECT_EQ(mesh.normals.getCount(), 8 * 6);
  EXPECT_EQ(mesh.colors.getCount(), 6);
  EXPECT_TRUE(mesh.getMaterial(0).lit);
  EXPECT_FALSE(mesh.getMaterial(0).twoSided);
  // Pixel 0: opaque, from y -170 to +170, starting at the field's corner.
  expectNear(mesh.vertices[0], Vector(-11, -170, -16.5f));
  expectNear(mesh.vertices[6], Vector(0, 170, -5.5f));
  EXPECT_FLOAT_EQ(mesh.colors[0].r, 1.0f);
  // Pixel 1: alpha 0 gives a flat box, still in its colour.
  EXPECT_FLOAT_EQ(mesh.vertices[8].y, 0.0f);
  EXPECT_FLOAT_EQ(mesh.vertices[12].y, 0.0f);
  EXPECT_FLOAT_EQ(mesh.colors[1].g, 1.0f);
  // The last pixel reaches the far corner of the field.
  expectNear(mesh.vertices[8 * 5 + 6], Vector(11, 100, 16.5f));
  // Colours are stored once per pixel, so all 12 triangles of a box must point at their pixel's
  // entry.
  for (int t = 0; t < 12; ++t) EXPECT_EQ(mesh.triangles[12 * 5 + t].color[0], 5);

  // Tumbling: about x by -77 t / 310, then about y by -99 t / 310.
  relief.update(2.0);
  Matrix aboutX, aboutY;
  aboutX.setRotationX(-77.0f * 2.0f / 310.0f);
  aboutY.setRotationY(-99.0f * 2.0f / 310.0f);
  EXPECT_TRUE(relief.getTransform().equals(aboutX * aboutY));
}

TEST_F(GeometryTest, TheWobblingGridStartsUndisturbedAndFreezesWhenDark) {
  picture("farbverl1", Color(1, 1, 1, 1));
  Effect2 picture(renderer.get());
  picture.init("farbverl1");
  Mesh& mesh = *picture.getMesh();
  // 61 x 61 points, and two triangles in each of the 60 x 60 cells.
  EXPECT_EQ(mesh.vertices.getCount(), 3721);
  EXPECT_EQ(mesh.triangles.getCount(), 7200);
  expectNear(mesh.vertices[0], Vector(-0.5f, 0.5f, 50));
  expectNear(mesh.vertices[3720], Vector(0.5f, -0.5f, 50));
  TextureCoordChannel& coords = *mesh.getTextureCoordChannel(0);
  EXPECT_FLOAT_EQ(coords.coords[3720].u, 0.3f);
  EXPECT_FLOAT_EQ(coords.coords[3720].v, 0.3f);

  // Three channels at 0.01 freeze the picture although they add up to 0.03, while red alone at
  // 0.02 sets it moving: the sum of the channels does not decide.
  picture.setColor(Color(0.01f, 0.01f, 0.01f, 1));
  picture.update(1.0);
  EXPECT_FLOAT_EQ(coords.coords[3720].u, 0.3f);
  picture.setColor(Color(0.02f, 0, 0, 1));
  picture.update(0.5);
  EXPECT_GT(std::fabs(coords.coords[3720].u - 0.3f), 0.01f);
  // The original coordinates come back exactly, so each wobble starts from the undisturbed grid
  // and does not build on the one before.
  picture.wobble(0.0f);  // no strength: back where it started
  EXPECT_FLOAT_EQ(coords.coords[3720].u, 0.3f);
  EXPECT_FLOAT_EQ(coords.coords[0].v, 0.0f);
}

bool finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every branch is 20 segments: 6 + 3 x 19 = 63 vertices and 120 triangles,
// whatever the forks.
TEST_F(GeometryTest, ABoltIsWholeBranchesOfTwentySegments) {
  Effect18 bolt(renderer.get());
  bolt.init();
  bool forked = false;
  // Forks depend on the random draws, so many seeds are tried and at least one of them must fork
  // for the test to mean anything.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    seedRandom(seed);
    bolt.regenerate();
    const Mesh& mesh = *bolt.getMesh();
    const int vertices = mesh.vertices.getCount();
    EXPECT_EQ(vertices % 63, 0) << seed;
    EXPECT_EQ(mesh.triangles.getCount(), 120 * (vertices / 63)) << seed;
    EXPECT_EQ(mesh.normals.getCount(), 0);
    forked = forked || vertices > 63;
    for (int v = 0; v < vertices; ++v) ASSERT_TRUE(finite(mesh.vertices[v])) << seed;
    for (int t = 0; t < mesh.triangles.getCount(); ++t) {
      // Branches share one mesh, so an index wrongly offset for its branch could reach past the
      // last vertex.
      for (int k = 0; k < 3; ++k) ASSERT_LT(mesh.triangles[t].vertex[k], vertices);
    }
  }
  EXPECT_TRUE(forked);
  // The first ring sits at the origin, two thirds of a unit out.
  seedRandom(3);
  bolt.regenerate();
  EXPECT_NEAR(bolt.getMesh()->vertices[0].length(), 2.0f / 3.0f, 1e-4f);
}

TEST_F(GeometryTest, ALightningRingIsFramedWhereTheLookAtIsNot) {
  struct Row {
    Vector from, to, heading;
    Vector along;
  };
  const Row rows[] = {
      {Vector(0, 0, 0), Vector(3, 0, 4), Vector(0, 0, 1), Vector(0.6f, 0, 0.8f)},
      {Vector(1, 1, 1), Vector(1, 6, 1), Vector(0, 0, 1), Vector(0, 1, 0)},     // parallel to up
      {Vector(0, 0, 0), Vector(0, -2, 0), Vector(0, 0, 1), Vector(0, -1, 0)},  // against up
      {Vector(2, 2, 2), Vector(2, 2, 2), Vector(1, 0, 0), Vector(1, 0, 0)},    // no length: the heading
  };
  for (const Row& row : rows) {
    const Matrix frame = Effect18::segmentFrame(row.from, row.to, row.heading);
    for (float element : frame.m) ASSERT_TRUE(std::isfinite(element));
    // The third row is where the frame sends its z axis: (3, 0, 4) has length 5 and gives (0.6, 0,
    // 0.8).
    expectNear(Vector(frame.m[8], frame.m[9], frame.m[10]), row.along);
    // The frame only turns; even a segment starting at (1, 1, 1) puts no translation into it.
    expectNear(frame.getPosition(), Vector(0, 0, 0));
  }
}

TEST_F(GeometryTest, TheSphereInTheBoxDriftsAndItsRingsFollowTheFaces) {
  cubePictures("sv1_spheres", Color(1, 1, 1, 1));
  Effect33 effect(renderer.get());
  effect.init();
  // The centre stays at the origin until the first update. The drift formula itself would give z =
  // 50 cos 0 = 50 at time 0.
  expectNear(effect.getSphereCentre(), Vector(0, 0, 0));
  // At the centre every face is one radius away: no ring, no hole.
  EXPECT_FLOAT_EQ(Effect33::faceDistance(-50, 0, 50), 1.0f);
  EXPECT_NEAR(effect.ringRadius(0.0f), 50.0f, 1e-3f);
  // The radius follows a cosine, about 35.36 at half a radius, and not the true section of the
  // sphere, which would be 43.3.
  EXPECT_NEAR(effect.ringRadius(0.5f), 50.0f * std::cos(3.14159265f / 4), 0.01f);
  effect.update(0.7);
  const float t = 0.7f;
  expectNear(effect.getSphereCentre(), Vector(50 * std::sin(t * 1.22f * 1.5f), 50 * std::sin(t * 2.13f * 1.4f),
                                              50 * std::cos(t * 3.12f * 1.3f)),
             0.01f);
  Matrix aboutX, aboutY, aboutZ;
  aboutX.setRotationX(0.75f * t);
  aboutY.setRotationY(0.62f * t);
  aboutZ.setRotationZ(0.57f * t);
  // Matrix products depend on their order, so the turns must be combined as x, then y, then z.
  EXPECT_TRUE(effect.getBoxRotation().equals(aboutX * aboutY * aboutZ));
}

}  // namespace
