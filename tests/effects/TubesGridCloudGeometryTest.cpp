// The geometry the growing tube, the closed tube, the wavy tubes, the ripple
// grid, the cube cloud and the flare build: counts, placements and the
// shapes at the times that fix them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "effects/Effect1.h"
#include "effects/Effect21.h"
#include "effects/Effect24.h"
#include "effects/Effect30.h"
#include "effects/Effect34.h"
#include "effects/Effect40.h"
#include "effects/PathFrame.h"
#include "scene/MeshDisplay.h"
#include "support/DrawerFixture.h"

namespace {

// Compares component by component, so the points may lie up to 1.7 times the tolerance apart along
// a diagonal. A tolerance of 0 asks for equal values, as the frozen flare drift does.
void expectNear(const Vector& actual, const Vector& expected, float tolerance = 1e-2f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A zero-length direction that gets normalised can leave NaN or infinity in a vertex or normal;
// testing each component names the offending vertex directly.
bool finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Elements 8 to 10 hold the direction the local z axis is turned to; x sits in 0 to 2 and y in 4
// to 6, as the PathFrame test reads them.
Vector zAxis(const Matrix& m) { return Vector(m.m[8], m.m[9], m.m[10]); }

class TubesGridCloudGeometryTest : public DrawerFixture {
 protected:
  void SetUp() override {
    // The base set-up runs before the pictures are registered and before a test calls made(),
    // which hands the fixture's renderer to the new effect.
    DrawerFixture::SetUp();
    for (const char* name : {"Flare", "TRONIC", "TUNNEL", "kreis", "tronic2"}) picture(name, Color(1, 1, 1, 1));
    cubePictures("spheres", Color(0, 0, 1, 1));
    cubePictures("sv1_spheres", Color(1, 0, 0, 1));
  }

  // Constructs the effect but does not initialise it: the init arguments differ (Effect40 takes a
  // variation), so each test calls init itself before it reads a mesh.
  template <class E>
  RefPtr<E> made() {
    return RefPtr<E>(new E(renderer.get()));
  }
};

// Ring j of the growing tube: the centre of its four corners.
Vector ringCentre(Mesh& mesh, int j) {
  // The section is a rectangle about the path, so the mean of its corners is the path point. Ring
  // j owns vertices 4j to 4j + 3; j is not checked against the vertex count.
  Vector sum(0, 0, 0);
  for (int k = 0; k < 4; ++k) sum += mesh.vertices[4 * j + k];
  sum.scale(0.25f);
  return sum;
}

TEST_F(TubesGridCloudGeometryTest, GrowingTubeHasItsRingsAtThePathPositionsAndTheTipAtTheLength) {
  RefPtr<Effect40> tube = made<Effect40>();
  tube->init(0.25f);
  tube->setLength(2.5f);
  Mesh& mesh = *tube->getTubeMesh();
  // Length 2.5 gives rings at 0, 1 and 2 plus one at the tip: 4 rings x 4 corners = 16 vertices,
  // and 3 segments x 4 sides x 2 triangles = 24. Texture places are doubled to 32 because
  // neighbouring sides do not share their edge values.
  EXPECT_EQ(mesh.triangles.getCount(), 24);
  EXPECT_EQ(mesh.vertices.getCount(), 16);
  EXPECT_EQ(mesh.normals.getCount(), 16);
  EXPECT_EQ(mesh.getTextureCoordChannel(0)->coords.getCount(), 32);
  EXPECT_EQ(mesh.getTextureFaceChannel(0)->faces.getCount(), 24);
  const float positions[4] = {0.0f, 1.0f, 2.0f, 2.5f};
  for (int j = 0; j < 4; ++j) expectNear(ringCentre(mesh, j), tube->pathPoint(positions[j]));
  // The section: 2 x 15 x sin 78 wide, 2 x 15 x cos 78 high.
  EXPECT_NEAR((mesh.vertices[0] - mesh.vertices[1]).length(), 29.34f, 0.02f);
  EXPECT_NEAR((mesh.vertices[1] - mesh.vertices[2]).length(), 6.24f, 0.02f);
  // v grows by a fifth per ring; every side has its own u from 0 to 1.
  EXPECT_FLOAT_EQ(mesh.getTextureCoordChannel(0)->coords[2 * (1 + 4 * 3)].v, 0.6f);
  // Index 2 x (1 + 4 x 3) = 26 is the start of side 1 on ring 3, and 27 its end. The v of 0.6 is 3
  // x 0.2: it counts rings, although this last ring is only half a step beyond the one before.
  EXPECT_FLOAT_EQ(mesh.getTextureCoordChannel(0)->coords[2 * (1 + 4 * 3) + 1].u, 1.0f);
  // The head rides at the tip, looking along the path.
  expectNear(tube->getHeadMatrix().getPosition(), tube->pathPoint(2.5f));
  // The expected direction is the chord to the point one whole step further on, so the path must
  // be available beyond the drawn length.
  Vector ahead = (tube->pathPoint(3.5f) - tube->pathPoint(2.5f)).getNormalized();
  expectNear(zAxis(tube->getHeadMatrix()), ahead, 1e-3f);
}

TEST_F(TubesGridCloudGeometryTest, GrowingTubeWalksTheSamePathForTheSameVariation) {
  RefPtr<Effect40> first = made<Effect40>();
  RefPtr<Effect40> second = made<Effect40>();
  RefPtr<Effect40> other = made<Effect40>();
  first->init(0.5f);
  second->init(0.5f);
  other->init(0.75f);
  // The first two points are fixed whatever the variation, so each tube starts at the origin and
  // heads along -z with a first step of 4 units.
  for (Effect40* tube : {first.get(), other.get()}) {
    expectNear(tube->pathPoint(0.0f), Vector(0, 0, 0), 1e-6f);
    expectNear(tube->pathPoint(1.0f), Vector(0, 0, -4), 1e-6f);
  }
  // 7.25 falls between two whole path positions, so positions between the steps have to repeat as
  // well.
  for (float p : {2.0f, 7.25f, 40.0f}) expectNear(first->pathPoint(p), second->pathPoint(p), 1e-4f);
  EXPECT_GT((first->pathPoint(40.0f) - other->pathPoint(40.0f)).length(), 1.0f);
}

TEST_F(TubesGridCloudGeometryTest, GrowingTubeHeadIsAnArrowheadFittingTheTubeEnd) {
  RefPtr<Effect40> tube = made<Effect40>();
  tube->init(0.0f);
  Mesh& head = *tube->getHeadMesh();
  EXPECT_EQ(head.vertices.getCount(), 10);
  EXPECT_EQ(head.triangles.getCount(), 14);
  EXPECT_EQ(head.getTextureCoordChannel(0)->coords.getCount(), 26);
  // 3.12 and 14.67 are half the tube's section of 6.24 by 29.34, so vertex 8 at z = 0 meets a
  // corner of the tube end. The barb, vertex 0, reaches 20 units further out and 10 back, and the
  // point lies 170 ahead.
  expectNear(head.vertices[1], Vector(0, 3.12f, 170));
  expectNear(head.vertices[0], Vector(-34.67f, 3.12f, -10));
  expectNear(head.vertices[8], Vector(14.67f, -3.12f, 0));
  expectNear(head.normals[3], Vector(0, -1, 0), 1e-6f);
  expectNear(head.normals[9], Vector(0, 1, 0), 1e-6f);
}

// While the length is a whole number of steps, the ring before the tip lies
// on the tip: it looks on to the next distinct path point, like the tip,
// instead of collapsing (a look-at without direction).
TEST_F(TubesGridCloudGeometryTest, GrowingTubeRingBeforeTheTipKeepsItsSectionAtEveryStartAndRestart) {
  RefPtr<Effect40> tube = made<Effect40>();
  tube->init(0.0f);
  struct Moment {
    const char* what;
    double advance;
  };
  // The advances add up on one tube: 0 s, then 1 s (length 3, at three steps a second), then 29.5
  // s. The extra half second in the loop lands exactly on 30, since all these values are exact in
  // binary.
  const Moment moments[] = {{"the start", 0.0}, {"three steps in", 1.0}, {"the restart", 28.5}};
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.what);
    tube->update(moment.advance);
    if (moment.advance == 28.5) {
      tube->update(0.5);  // reaches 30 s: starts again
      EXPECT_FLOAT_EQ(tube->getLength(), 0.0f);
      EXPECT_DOUBLE_EQ(tube->getTime(), 0.0);
      // 30 seconds at three steps each make 90 points. The restart sets time and length back but
      // must not drop them, or the path would have to be computed again.
      EXPECT_GE(tube->getCachedPointCount(), 90);  // the path cache is kept
    }
    // Rounding removes any small error from the summed time; the last two rings coincide only at
    // an exactly whole length. At length 0 there are still two rings, so tip - 1 is a valid ring.
    tube->setLength(std::round(tube->getLength()));
    Mesh& mesh = *tube->getTubeMesh();
    const int tip = mesh.vertices.getCount() / 4 - 1;
    for (int v = 0; v < mesh.vertices.getCount(); ++v) {
      ASSERT_TRUE(finite(mesh.vertices[v])) << "vertex " << v;
      ASSERT_TRUE(finite(mesh.normals[v])) << "normal " << v;
    }
    // A collapsed ring would measure 0 here instead of the full section width.
    EXPECT_NEAR((mesh.vertices[4 * (tip - 1)] - mesh.vertices[4 * (tip - 1) + 1]).length(), 29.34f, 0.02f);
    // Comparing corner by corner also catches a ring that sits at the right place but is turned
    // against the tip.
    for (int k = 0; k < 4; ++k) expectNear(mesh.vertices[4 * (tip - 1) + k], mesh.vertices[4 * tip + k], 1e-3f);
  }
}

TEST(PathFrame, IsARotationAtThePointWhateverTheDirection) {
  const struct {
    Vector to;
    Vector z;
  } rows[] = {
      {Vector(5, 2, 4), Vector(1, 0, 0)},     // along +x
      {Vector(4, 9, 4), Vector(0, 1, 0)},     // straight up, parallel to the up vector
      {Vector(4, -1, 4), Vector(0, -1, 0)},   // straight down
      {Vector(4, 2, 4), Vector(0, 0, 1)},     // no direction: unrotated
  };
  for (const auto& row : rows) {
    Matrix frame = PathFrame::lookingAt(Vector(4, 2, 4), row.to);
    expectNear(frame.getPosition(), Vector(4, 2, 4), 1e-5f);
    expectNear(zAxis(frame), row.z, 1e-5f);
    // A vertical direction leaves the turn about z open, so x and y are not compared with fixed
    // vectors, just tested for unit length and a right angle.
    Vector x(frame.m[0], frame.m[1], frame.m[2]), y(frame.m[4], frame.m[5], frame.m[6]);
    EXPECT_NEAR(x.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(y.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(x.dot(y), 0.0f, 1e-5f);
  }
}

TEST_F(TubesGridCloudGeometryTest, ClosedTubeJoinsItsLastRingToItsFirst) {
  RefPtr<Effect30> tube = made<Effect30>();
  tube->init();
  Mesh& mesh = *tube->getMesh();
  // 100 rings of 10 vertices close on themselves, giving 100 x 10 x 2 = 2000 triangles. The
  // texture grid does not close: it has 101 rows of 11 places, 1111 in all, so that the values can
  // run on to the seam.
  EXPECT_EQ(mesh.vertices.getCount(), 1000);
  EXPECT_EQ(mesh.normals.getCount(), 1000);
  EXPECT_EQ(mesh.triangles.getCount(), 2000);
  EXPECT_EQ(mesh.getTextureFaceChannel(0)->faces.getCount(), 2000);
  EXPECT_EQ(mesh.getTextureCoordChannel(0)->coords.getCount(), 1111);
  // Ring 99's triangles use ring 0's vertices; texture row 100 is the seam's own.
  const Triangle& last = mesh.triangles[2 * (99 * 10 + 3)];
  // Ring 99, side 3 starts at vertex 99 x 10 + 3 = 993. The opposite corner would be 100 x 10 + 4,
  // which wraps to ring 0, side 4: vertex 4. Its texture index does not wrap.
  EXPECT_EQ(last.vertex[0], 993);
  EXPECT_EQ(last.vertex[2], 4);
  EXPECT_EQ(mesh.getTextureFaceChannel(0)->faces[2 * (99 * 10 + 3)].index[2], 100 * 11 + 4);
  // At 0.2 per row, row 100 reaches v = 20. That is a whole number, so a repeating texture meets
  // row 0 without a visible jump.
  EXPECT_FLOAT_EQ(mesh.getTextureCoordChannel(0)->coords[100 * 11 + 4].v, 20.0f);
  EXPECT_FLOAT_EQ(mesh.getTextureCoordChannel(0)->coords[100 * 11 + 4].u, 0.8f);
}

TEST_F(TubesGridCloudGeometryTest, ClosedTubeStartsAsACircleAndPulsesEveryOtherVertex) {
  RefPtr<Effect30> tube = made<Effect30>();
  tube->init();
  tube->update(0.0);
  EXPECT_TRUE(tube->getObjectMatrix().equals(Matrix()));
  EXPECT_FLOAT_EQ(tube->getPulse(), 0.0f);
  for (int r : {0, 17, 50, 99}) {
    Vector p = tube->pathPoint(static_cast<float>(r));
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 150.0f, 0.05f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
  }
  // Distance of vertex (r, k) from its ring's centre: 60, the ridges, the pulse.
  auto reach = [&](int r, int k) { return (tube->getMesh()->vertices[k + 10 * r] - tube->pathPoint(static_cast<float>(r))).length(); };
  const struct {
    double at;
    float pulse;
  } moments[] = {{0.5, 0.0f}, {1.0, 0.0f}, {1.5, 50.0f}};
  double now = 0.0;
  for (const auto& moment : moments) {
    // update takes elapsed seconds while the table holds absolute times, so the difference is
    // passed on.
    tube->update(moment.at - now);
    now = moment.at;
    EXPECT_NEAR(tube->getPulse(), moment.pulse, 0.01f) << "at " << moment.at;
    // The rings are rebuilt for the new time before reach measures them, because reach sets the
    // mesh against pathPoint at the current time.
    tube->buildRings();
    // The ridge height of side 1: 10 x sin(144 degrees), about 5.88. At 1.5 s vertex (1, 1)
    // therefore stands about 60 + 5.88 + 50 = 115.88 from its centre, while side 0 has no ridge
    // because its sine is 0.
    const float ridge = 10.0f * fastSin(4.0f * kTwoPi / 10.0f);
    EXPECT_NEAR(reach(1, 1), 60.0f + ridge + moment.pulse, 0.05f);
    EXPECT_NEAR(reach(2, 1), 60.0f + ridge, 0.05f);  // an even ring
    EXPECT_NEAR(reach(1, 0), 60.0f, 0.05f);          // an even side
  }
}

TEST_F(TubesGridCloudGeometryTest, WavyTubesCollapseAtBothEndsSpinAndSink) {
  RefPtr<Effect34> bundle = made<Effect34>();
  bundle->init();
  ASSERT_EQ(bundle->getTubeCount(), 40);
  EXPECT_NEAR(bundle->getTube(0)->getSpeed(), 1.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(bundle->getTube(39)->getSpeed(), 14.0f / 3.0f, 1e-5f);
  for (int i : {0, 39}) {
    WavyTube& tube = *bundle->getTube(i);
    Mesh& mesh = *tube.getMesh();
    // 201 rings of 8 vertices make 1608, and the 200 gaps between them 200 x 8 x 2 = 3200
    // triangles.
    EXPECT_EQ(mesh.vertices.getCount(), 1608);
    EXPECT_EQ(mesh.triangles.getCount(), 3200);
    // All eight vertices of the first and last ring fall on the path point, which closes the ends
    // without caps. Ring s lies at s / 201, so the last ring is at 200 / 201 and not at 1.
    for (int s = 0; s < 8; ++s) {
      expectNear(mesh.vertices[s], tube.pointAt(0.0f), 1e-3f);
      expectNear(mesh.vertices[200 * 8 + s], tube.pointAt(200.0f / 201.0f), 1e-3f);
    }
    EXPECT_NEAR((mesh.vertices[8 * 100] - tube.pointAt(100.0f / 201.0f)).length(), 30.0f, 1e-2f);
    EXPECT_FLOAT_EQ(tube.pointAt(0.0f).y, 0.0f);
  }
  // Placement by time: unrotated at 0, sinking 250 a second, wrapping at 80 s.
  WavyTube& tube = *bundle->getTube(5);
  const struct {
    float time;
    float drop;
  } moments[] = {{0.0f, 0.0f}, {2.0f, 500.0f}, {79.99f, 19997.5f}, {80.0f, 0.0f}};
  // render both draws and sets the matrix from the time it is given, so the matrix is read after
  // each call, with the drawing kept inside a scene.
  renderer->beginScene();
  for (const auto& moment : moments) {
    tube.render(moment.time);
    EXPECT_NEAR(tube.getMatrix().getPosition().y, -moment.drop, 0.05f) << moment.time;
  }
  renderer->endScene();
  // The time is passed in and not accumulated, so going back from 80 s to 0 is allowed. The whole
  // matrix is compared here, where the loop looked at the height alone.
  tube.render(0.0f);
  EXPECT_TRUE(tube.getMatrix().equals(Matrix()));
}

TEST_F(TubesGridCloudGeometryTest, WavyTubeNeedsAllFourParameterSetsInAnyOrder) {
  DebugCapture& capture = debug;
  capture.clear();
  WavyTube missingSpeed;
  missingSpeed.setWaveZ(1, 2, 3, 4);
  missingSpeed.setShape(100, 5, 1000, 4, 3);
  missingSpeed.setWaveX(1, 2, 3, 4);
  missingSpeed.build(renderer.get());
  EXPECT_TRUE(capture.contains("some params haven't been set"));
  EXPECT_EQ(missingSpeed.getMesh(), nullptr);
  renderer->beginScene();
  missingSpeed.render(1.0f);  // draws nothing, and does not fail
  renderer->endScene();
  // Besides the message, the incomplete tube must have left a request to quit.
  EXPECT_TRUE(sysTakeQuitRequest());

  // Without this the message from the first tube would still be captured and the check for its
  // absence would fail.
  capture.clear();
  WavyTube complete;
  complete.setSpeed(1);
  complete.setWaveX(1, 2, 3, 4);
  complete.setShape(100, 5, 1000, 4, 3);
  complete.setWaveZ(1, 2, 3, 4);
  complete.build(renderer.get());
  EXPECT_FALSE(capture.contains("some params haven't been set"));
  ASSERT_NE(complete.getMesh(), nullptr);
  EXPECT_EQ(complete.getMesh()->vertices.getCount(), 15);
}

TEST_F(TubesGridCloudGeometryTest, RippleGridDentsUnderASourceAndLiesFlatAwayFromThem) {
  RefPtr<Effect21> grid = made<Effect21>();
  grid->init();
  Mesh& mesh = *grid->getMesh();
  // 11 x 11 vertices span 10 x 10 cells of two triangles each.
  EXPECT_EQ(mesh.vertices.getCount(), 121);
  EXPECT_EQ(mesh.triangles.getCount(), 200);
  EXPECT_EQ(mesh.getTextureCoordChannel(0)->coords.getCount(), 121);
  // Cell (3, 4) has its first corner at 3 x 11 + 4 = 37 and the opposite one at 4 x 11 + 5 = 49;
  // 48 is the corner below 37. Rows of cells are 10 long, rows of vertices 11.
  const Triangle& cell = mesh.triangles[2 * (10 * 3 + 4)];  // row 3, column 4
  EXPECT_EQ(cell.vertex[0], 37);
  EXPECT_EQ(cell.vertex[2], 49);
  EXPECT_EQ(mesh.triangles[2 * (10 * 3 + 4) + 1].vertex[1], 48);

  // Source 0 on vertex (5, 5), the other two far away.
  grid->getSource(0).x = 0.0f;
  // A source's y runs along the mesh's z axis, as the mesh's own y is the height that gets dented.
  grid->getSource(0).y = 0.0f;
  for (int q = 1; q < 3; ++q) {
    grid->getSource(q).x = 5000.0f;
    grid->getSource(q).y = 5000.0f;
  }
  // shapeTile works from the sources as they stand, so the positions written above take effect.
  // moveSources is not called, as it would update the sources from the clock.
  grid->shapeTile();
  const int onSource = 5 * 11 + 5;
  // With w about 23.33 the dent is 10 x w squared, about 5444 deep, and u is 23.33 / 5 + 0.01,
  // about 4.677. Without a dent u falls back to the base of 0.01.
  const float w = 70.0f / 3.0f;
  EXPECT_NEAR(mesh.vertices[onSource].y, -10.0f * w * w, 0.05f);
  EXPECT_NEAR(mesh.colors[onSource].r, 0.0f, 1e-6f);
  EXPECT_NEAR(mesh.getTextureCoordChannel(0)->coords[onSource].u, w / 5.0f + 0.01f, 1e-4f);
  const int far = 0;  // (-400, -400): 566 from the source
  expectNear(mesh.vertices[far], Vector(-400, 0, -400), 1e-4f);
  EXPECT_NEAR(mesh.colors[far].r, 0.25f, 1e-6f);
  EXPECT_NEAR(mesh.getTextureCoordChannel(0)->coords[far].u, 0.01f, 1e-6f);
}

TEST_F(TubesGridCloudGeometryTest, RippleGridSourcesWanderAndTheLayoutWrapsEveryTileLength) {
  RefPtr<Effect21> grid = made<Effect21>();
  grid->init();
  // The sources start a third of a turn apart on a circle of radius 400 / 1.7, about 235.3: source
  // 0 at angle 0 on the y axis, source 1 at x of about 203.8.
  EXPECT_NEAR(grid->getSource(0).y, 400.0f / 1.7f, 1e-3f);
  EXPECT_NEAR(grid->getSource(1).x, fastSin(kTwoPi / 3.0f) * 400.0f / 1.7f, 1e-3f);
  // The layout scrolls 600 units a second over tiles 800 long, so it wraps at 4/3 s. One
  // millisecond before that the offset is 799.4, one after it 0.6.
  grid->update(4.0 / 3.0 - 0.001);
  EXPECT_NEAR(grid->scrollOffset(), 799.4f, 0.05f);
  grid->update(0.002);
  EXPECT_NEAR(grid->scrollOffset(), 0.6f, 0.05f);
  grid->moveSources();
  // The phase is the time divided by 4: 1.3343 / 4, about 0.3336.
  EXPECT_NEAR(grid->getSource(2).phase, (4.0f / 3.0f + 0.001f) / 4.0f, 1e-4f);
  EXPECT_FLOAT_EQ(grid->getSource(2).radius, 150.0f);
}

TEST_F(TubesGridCloudGeometryTest, CubeCloudPlacesItsBoxesInAStar) {
  // Each centre coordinate is 30 times its own value divided by the sizes of the other two,
  // keeping its sign. The half extent is a tenth of the coordinate's size but at least 3.
  Vector centre, half;
  Effect24::placeBox(1, 1, 1, centre, half);
  expectNear(centre, Vector(30, 30, 30), 1e-4f);
  expectNear(half, Vector(3, 3, 3), 1e-4f);
  Effect24::placeBox(0.1f, 1, 1, centre, half);
  expectNear(centre, Vector(3, 300, 300), 1e-3f);
  expectNear(half, Vector(3, 30, 30), 1e-3f);
  // Traced: x = 30 x -1 / (0.5 x 0.2) = -300, y = 30 x 0.5 / (1 x 0.2) = 75, z = 30 x -0.2 / (1 x
  // 0.5) = -12. A tenth of 12 is 1.2, so the z half extent is raised to 3.
  Effect24::placeBox(-1, 0.5f, -0.2f, centre, half);
  expectNear(centre, Vector(-300, 75, -12), 1e-3f);
  expectNear(half, Vector(30, 7.5f, 3), 1e-3f);

  RefPtr<Effect24> cloud = made<Effect24>();
  cloud->init();
  Mesh& mesh = *cloud->getMesh();
  EXPECT_EQ(mesh.vertices.getCount(), 8 * 5000);
  EXPECT_EQ(mesh.triangles.getCount(), 12 * 5000);
  for (int v = 0; v < mesh.vertices.getCount(); v += 8) {
    // Corner 0 lies half an extent (3 to 300) from the centre in every axis.
    Vector centreOfBox = mesh.vertices[v] + mesh.vertices[v + 7];
    // Corners 0 and 7 are diagonally opposite, so their mean is the box centre whatever its
    // extents are.
    centreOfBox.scale(0.5f);
    for (float c : {centreOfBox.x, centreOfBox.y, centreOfBox.z}) {
      // Values of size 0.1 to 1 give these limits: 30 x 0.1 / (1 x 1) = 3 at the least and 30 x 1
      // / (0.1 x 0.1) = 3000 at the most. A value nearer 0 would throw a box far out.
      ASSERT_GE(std::fabs(c), 3.0f - 1e-3f);
      ASSERT_LE(std::fabs(c), 3000.0f + 1e-1f);
    }
  }
  cloud->update(0.5);
  EXPECT_FLOAT_EQ(cloud->pulseScale(), 3.5f);
  cloud->update(0.5);
  EXPECT_FLOAT_EQ(cloud->pulseScale(), 1.0f);
}

TEST_F(TubesGridCloudGeometryTest, CubeCloudDrawsOnceAPassAndTwiceWithThePulse) {
  RefPtr<Effect24> cloud = made<Effect24>();
  cloud->init();
  // The display may split the mesh into several parts, each a draw call of its own, so the
  // expected count is a multiple of the parts and not a fixed number.
  const int parts = cloud->getMesh()->getMeshDisplay()->parts.getCount();
  for (bool pulse : {false, true}) {
    cloud->setGlowPass(pulse);
    renderer->beginScene();
    // Resetting directly before render keeps earlier draw calls out of the count.
    d3d8ResetStatistics();
    cloud->render(nullptr, PassFlag::secondMain);
    renderer->endScene();
    EXPECT_EQ(static_cast<int>(d3d8GetStatistics().drawCalls), (pulse ? 2 : 1) * parts);
  }
}

TEST_F(TubesGridCloudGeometryTest, FlareStacksTwentySquaresThreeWaysAndStaysAtTheOrigin) {
  RefPtr<Effect1> flare = made<Effect1>();
  flare->init();
  Mesh& mesh = *flare->getMesh();
  EXPECT_EQ(mesh.vertices.getCount(), 80);
  EXPECT_EQ(mesh.triangles.getCount(), 40);
  expectNear(mesh.vertices[0], Vector(-1000, 1000, -1000));
  // Twenty squares 100 apart run from z = -1000 to -1000 + 19 x 100 = 900; the last vertex belongs
  // to the last square.
  expectNear(mesh.vertices[79], Vector(-1000, -1000, 900));
  EXPECT_FLOAT_EQ(mesh.getTextureCoordChannel(0)->coords[2].u, 50.0f);
  EXPECT_FLOAT_EQ(mesh.colors[0].r, 0.08f);

  flare->update(0.5);
  Vector axis = flare->getRotation().getAxis();
  EXPECT_NEAR(axis.length(), 1.0f, 1e-5f);
  const Vector drift = flare->getDrift();
  flare->update(1000.0);  // a long way drifted
  // The drift itself keeps growing and is not wrapped; the wrapping shows in stackPlacement,
  // checked next.
  EXPECT_GT((flare->getDrift() - drift).length(), 1000.0f);
  for (int stack = 0; stack < Effect1::kStacks; ++stack) {
    // The stack's offset before the tumble stays within one texture period.
    Matrix placement = flare->stackPlacement(stack);
    // The placement moves first and tumbles afterwards, so multiplying by the inverse rotation on
    // the right leaves the plain offset to read. The small margins below allow for rounding in
    // that inversion.
    Matrix undo = flare->getRotation().toMatrix();
    undo.invert();
    Vector offset = (placement * undo).getPosition();
    for (float c : {offset.x, offset.y, offset.z}) {
      EXPECT_GE(c, -1e-2f);
      EXPECT_LT(c, 200.0f + 1e-2f);
    }
  }
  flare->setActive(false);
  const Vector frozen = flare->getDrift();
  flare->update(1.0);
  expectNear(flare->getDrift(), frozen, 0.0f);
}

}  // namespace
