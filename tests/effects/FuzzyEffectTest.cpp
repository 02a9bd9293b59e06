// The fuzzy sphere and its trail ring: the tuft profiles, the collapsing
// last layer, the blend weights by layer, the ring's placement, restart and
// lookup rules (a frame longer than the ring restarts it instead of ending
// the program), and FuzzyTest drawn headless with pixels read back.
#include <cmath>
#include <vector>

#include "effects/Fuzzy.h"
#include "support/DrawerFixture.h"

namespace {

class FuzzyEffectTest : public DrawerFixture {
 protected:
  RefPtr<Fuzzy> make(int layers, int radsects, int flags) {
    RefPtr<Fuzzy> fuzzy(new Fuzzy(renderer.get()));
    fuzzy->create(2.0f, 15.0f, 10, 2.0f, 4, 4, layers, radsects, flags, 6);
    return fuzzy;
  }
};

TEST_F(FuzzyEffectTest, SquareProfileFollowsTheUnitSquareOutline) {
  Array<Vector> square, circle;
  Fuzzy::buildProfiles(8, square, circle);
  const float expected[8][2] = {{0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0.5f, 1}, {0, 1}, {0, 0.5f}};
  ASSERT_EQ(square.getCount(), 8);
  ASSERT_EQ(circle.getCount(), 8);
  for (int k = 0; k < 8; ++k) {
    EXPECT_FLOAT_EQ(square[k].x, expected[k][0]) << k;
    EXPECT_FLOAT_EQ(square[k].y, expected[k][1]) << k;
    EXPECT_NEAR((circle[k] - Vector(0.5f, 0.5f, 0)).length(), 0.5f, 1e-5f) << k;
  }
}

TEST_F(FuzzyEffectTest, TuftsCollapseToTheirPatchAndWeighByLayer) {
  RefPtr<Fuzzy> fuzzy = make(3, 8, Fuzzy::kWeights | Fuzzy::kColours);
  Mesh* mesh = fuzzy->getMesh();
  const int perLayer = 8 * 4 * 4;
  ASSERT_EQ(mesh->vertices.getCount(), 3 * perLayer);
  EXPECT_EQ(mesh->triangles.getCount(), 2 * 2 * perLayer);
  // The last layer: all eight profile points of a patch at its centre.
  for (int patch = 0; patch < 16; ++patch) {
    const Vector& first = mesh->vertices[2 * perLayer + 8 * patch];
    for (int k = 1; k < 8; ++k) ASSERT_NEAR((mesh->vertices[2 * perLayer + 8 * patch + k] - first).length(), 0, 1e-4f);
  }
  struct Layer {
    int layer;
    float w0, w1, w2;
  };
  for (const Layer& l : {Layer{0, 1, 0, 0}, Layer{1, 0, 0.5f, 0.5f}, Layer{2, 0, 0, 0}}) {
    const VertexWeights& w = mesh->vertexWeights[l.layer * perLayer + 3];
    ASSERT_EQ(w.weights.getCount(), 3);
    EXPECT_NEAR(w.weights[0].weight, l.w0, 1e-5f) << "layer " << l.layer;
    EXPECT_NEAR(w.weights[1].weight, l.w1, 1e-5f) << "layer " << l.layer;
    EXPECT_NEAR(w.weights[2].weight, l.w2, 1e-5f) << "layer " << l.layer;
    EXPECT_FLOAT_EQ(mesh->colors[l.layer * perLayer].r, 0.5f * static_cast<float>(l.layer));
  }
}

TEST_F(FuzzyEffectTest, CreateRefusesProfilesThatAreNoMultipleOfFour) {
  RefPtr<Fuzzy> fuzzy(new Fuzzy(renderer.get()));
  EXPECT_FALSE(fuzzy->create(2, 15, 10, 2, 4, 4, 20, 6, 0, 6));
  EXPECT_TRUE(debug.contains("Fuzzy::create - radsects must be a multiple of four"));
  EXPECT_TRUE(sysTakeQuitRequest());
  EXPECT_EQ(fuzzy->getMesh(), nullptr);
}

TEST_F(FuzzyEffectTest, TrailRingPlacesRestartsAndFindsTheNearestSample) {
  FuzzTimeTable<Matrix> ring(5, 0.1);  // ten slots, one second
  ASSERT_EQ(ring.getSlotCount(), 10);
  const Matrix filled(Vector(1, 2, 3));
  ring.fill(0.0, filled);
  EXPECT_TRUE(ring.getETrace(0.35).equals(filled));

  for (int i = 0; i < 10; ++i) ring.addE(0.1 * i, Matrix(Vector(static_cast<float>(i), 0, 0)));
  EXPECT_FLOAT_EQ(ring.getETrace(0.31).getPosition().x, 3.0f);
  EXPECT_FLOAT_EQ(ring.getETrace(0.69).getPosition().x, 7.0f);

  // One ring length after the start: the ring restarts there, in slot 0.
  ring.addE(1.0, Matrix(Vector(42, 0, 0)));
  EXPECT_DOUBLE_EQ(ring.getStartTime(), 1.0);
  EXPECT_DOUBLE_EQ(ring.getTime(0), 1.0);

  // Far past two ring lengths (a long pause): refilled and restarted, not
  // the end of the program.
  debug.clear();
  ring.addE(60.0, Matrix(Vector(7, 0, 0)));
  EXPECT_FALSE(sysTakeQuitRequest());
  EXPECT_DOUBLE_EQ(ring.getStartTime(), 60.0);
  for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(ring.getTime(i), 60.0);
  EXPECT_FLOAT_EQ(ring.getETrace(60.05).getPosition().x, 7.0f);
  // A lookup outside the ring answers slot 0 and says so.
  EXPECT_FLOAT_EQ(ring.getETrace(200.0).getPosition().x, 7.0f);
  EXPECT_TRUE(debug.contains("Element FuzzTimeTable<Element>::getETrace - overflow"));
}

TEST_F(FuzzyEffectTest, WanderingTestSphereDrawsInTheMainAndGlowPasses) {
  picture("HIMMEL", Color(1, 1, 1, 1));
  lookAt(Vector(0, 0, -150), Vector(0, 0, 0));
  RefPtr<FuzzyTest> fuzzy(new FuzzyTest(renderer.get()));
  ASSERT_NE(fuzzy->getMesh(), nullptr);
  struct Pass {
    int flags;
    Seen centre;
  };
  for (const Pass& pass : {Pass{1, Seen::drawn}, Pass{4, Seen::drawn}, Pass{8, Seen::untouched}, Pass{32, Seen::untouched}}) {
    for (int i = 0; i < 5; ++i) fuzzy->update(0.02);
    Frame seen = frame([&] { fuzzy->render(nullptr, pass.flags); });
    EXPECT_TRUE(seen.shows({region::whole, pass.centre})) << "pass " << pass.flags << ", difference "
                                                           << seen.difference(region::whole);
  }
}

}  // namespace
