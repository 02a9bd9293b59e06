// The metaballs' polygonisation, without a device: the surface of one ball
// is closed and lies on the iso-surface, two balls merge at the distance the
// field predicts, a surface at the grid's edge is closed by the boundary,
// and the vertex stamp never lets a stale cache entry pass for a vertex.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "effects/Effect9.h"
#include "foundation/MathFunctions.h"

namespace {

// Grid units per field unit (a grid of 800 units is 4 field units).
constexpr float kGridPerField = 200.0f;
constexpr float kCentre = 400.0f;

// What the mesh of a polygonisation is made of.
struct SurfaceShape {
  bool closedAndOriented = true;  // every directed edge once, and its reverse once
  bool indicesInRange = true;
  int pieces = 0;                 // connected pieces of triangles
  int eulerCharacteristic = 0;    // V - E + F: 2 per sphere-like piece
};

int findRoot(std::vector<int>& parent, int v) {
  while (parent[v] != v) v = parent[v] = parent[parent[v]];
  return v;
}

SurfaceShape shapeOf(Mesh& mesh) {
  SurfaceShape shape;
  const int vertices = mesh.vertices.getCount();
  std::map<std::pair<int, int>, int> directed;
  std::vector<int> parent(static_cast<size_t>(vertices));
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<bool> used(static_cast<size_t>(vertices), false);
  for (int t = 0; t < mesh.triangles.getCount(); ++t) {
    const int* v = mesh.triangles[t].vertex;
    for (int k = 0; k < 3; ++k) {
      if (v[k] < 0 || v[k] >= vertices) {
        shape.indicesInRange = false;
        return shape;
      }
      used[static_cast<size_t>(v[k])] = true;
      ++directed[{v[k], v[(k + 1) % 3]}];
      parent[static_cast<size_t>(findRoot(parent, v[k]))] = findRoot(parent, v[(k + 1) % 3]);
    }
  }
  for (const auto& [edge, count] : directed) {
    auto reverse = directed.find({edge.second, edge.first});
    if (count != 1 || reverse == directed.end() || reverse->second != 1) shape.closedAndOriented = false;
  }
  int usedVertices = 0;
  for (int v = 0; v < vertices; ++v) {
    if (!used[static_cast<size_t>(v)]) continue;
    ++usedVertices;
    if (findRoot(parent, v) == v) ++shape.pieces;
  }
  const int edges = static_cast<int>(directed.size()) / 2;
  shape.eulerCharacteristic = usedVertices - edges + mesh.triangles.getCount();
  return shape;
}

// The field at a surface vertex (stored centred on the origin), summed
// over the balls as the inverse-square law gives it.
float fieldAtVertex(Effect9& effect, const Vector& vertex) {
  const Vector grid(vertex.x + kCentre, vertex.y + kCentre, vertex.z + kCentre);
  float total = 0.0f;
  for (int i = 0; i < effect.getBallCount(); ++i) {
    Vector d = effect.getBall(i)->position - grid;
    d.scale(1.0f / kGridPerField);
    total += effect.getBall(i)->strength / d.lengthSquared();
  }
  return total;
}

// An effect with a grid and `positions.size()` balls placed there.
void setUp(Effect9& effect, const std::vector<Vector>& positions) {
  effect.setUpGrid();
  effect.createBalls(static_cast<int>(positions.size()));
  for (size_t i = 0; i < positions.size(); ++i) effect.placeBall(static_cast<int>(i), positions[i]);
}

TEST(MetaballSurface, OneBallIsAClosedSphereOnTheIsoSurface) {
  Effect9 effect(nullptr);
  setUp(effect, {Vector(411, 397, 405)});
  effect.polygonize();
  Mesh& mesh = *effect.getMesh();
  ASSERT_GT(effect.getVertexCount(), 50);
  EXPECT_EQ(mesh.vertices.getCount(), effect.getVertexCount());
  EXPECT_EQ(mesh.normals.getCount(), effect.getVertexCount());
  EXPECT_EQ(mesh.colors.getCount(), effect.getVertexCount());

  SurfaceShape shape = shapeOf(mesh);
  EXPECT_TRUE(shape.indicesInRange);
  EXPECT_TRUE(shape.closedAndOriented);
  EXPECT_EQ(shape.pieces, 1);
  EXPECT_EQ(shape.eulerCharacteristic, 2);

  // Radius 1/sqrt(iso) = 0.324 field units; linear interpolation along the
  // cell edges (0.133 field units) stays within a sixth of a cell of it.
  const float radius = 1.0f / std::sqrt(effect.getIsoLevel());
  const Vector centre = effect.getBall(0)->position;
  for (int v = 0; v < mesh.vertices.getCount(); ++v) {
    const Vector& p = mesh.vertices[v];
    Vector outward = Vector(p.x + kCentre, p.y + kCentre, p.z + kCentre) - centre;
    EXPECT_NEAR(outward.length() / kGridPerField, radius, 0.022f) << "vertex " << v;
    EXPECT_NEAR(fieldAtVertex(effect, p), effect.getIsoLevel(), 0.15f * effect.getIsoLevel()) << "vertex " << v;
    outward.normalize();
    EXPECT_GT(mesh.normals[v].dot(outward), 0.999f) << "the normal points out of the surface";
  }
  // Triangles face outwards: their edge cross product points away from the ball.
  for (int t = 0; t < mesh.triangles.getCount(); ++t) {
    const int* i = mesh.triangles[t].vertex;
    Vector n;
    n.cross(mesh.vertices[i[1]] - mesh.vertices[i[0]], mesh.vertices[i[2]] - mesh.vertices[i[0]]);
    Vector middle = mesh.vertices[i[0]] + mesh.vertices[i[1]] + mesh.vertices[i[2]];
    middle.scale(1.0f / 3.0f);
    EXPECT_GT(n.dot(Vector(middle.x + kCentre, middle.y + kCentre, middle.z + kCentre) - centre), 0.0f);
  }
}

TEST(MetaballSurface, TwoBallsMergeBelowTheDistanceTheFieldPredicts) {
  // Midway between two balls D field units apart the field is 8 / D^2: the
  // pieces join where that passes the iso level. The midpoint sits on a
  // grid point, so the grid sees exactly that.
  Effect9 probe(nullptr);
  probe.setUpGrid();
  const float joining = std::sqrt(8.0f / probe.getIsoLevel());
  const struct {
    float separation;
    int pieces;
  } rows[] = {{0.6f * joining, 1}, {0.9f * joining, 1}, {1.1f * joining, 2}, {1.6f * joining, 2}};
  for (const auto& row : rows) {
    const float half = row.separation / 2 * kGridPerField;
    Effect9 effect(nullptr);
    setUp(effect, {Vector(kCentre - half, kCentre, kCentre), Vector(kCentre + half, kCentre, kCentre)});
    effect.polygonize();
    SurfaceShape shape = shapeOf(*effect.getMesh());
    EXPECT_TRUE(shape.closedAndOriented) << "separation " << row.separation << ": each piece followed once";
    EXPECT_EQ(shape.pieces, row.pieces) << "separation " << row.separation;
    EXPECT_EQ(shape.eulerCharacteristic, 2 * row.pieces) << "separation " << row.separation;
  }
}

TEST(MetaballSurface, SurfacesStayClosedAtTheGridsEdgeAndAsTheBallsMove) {
  {
    // A ball 20 units from the x = 0 plane: its sphere would leave the grid,
    // and the boundary points (field 0) close it inside the outermost cells.
    Effect9 effect(nullptr);
    setUp(effect, {Vector(20, 400, 400)});
    effect.polygonize();
    SurfaceShape shape = shapeOf(*effect.getMesh());
    EXPECT_TRUE(shape.closedAndOriented);
    EXPECT_EQ(shape.eulerCharacteristic, 2);
    for (int v = 0; v < effect.getMesh()->vertices.getCount(); ++v) {
      EXPECT_GT(effect.getMesh()->vertices[v].x, -kCentre);
    }
  }
  // Ten balls on their paths: every surface is closed pieces of spheres or
  // tori, and the paths stay well inside the grid.
  Effect9 effect(nullptr);
  effect.setUpGrid();
  effect.createBalls(10);
  for (double t = 0.0; t < 40.0; t += 3.7) {
    effect.update(t == 0.0 ? 0.0 : 3.7);
    for (int i = 0; i < effect.getBallCount(); ++i) {
      const Vector& p = effect.getBall(i)->position;
      for (float c : {p.x, p.y, p.z}) {
        EXPECT_GT(c, 100.0f);
        EXPECT_LT(c, 700.0f);
      }
    }
    EXPECT_NEAR(effect.getLightPoint().length(), 100.0f, 1e-3f) << "the light circles the balls";
    effect.polygonize();
    SurfaceShape shape = shapeOf(*effect.getMesh());
    EXPECT_TRUE(shape.closedAndOriented) << "time " << t;
    EXPECT_EQ(shape.eulerCharacteristic % 2, 0) << "time " << t;
  }
}

TEST(MetaballSurface, TheVertexStampNeverPassesTheIntLimit) {
  const std::vector<Vector> first = {Vector(380, 400, 410), Vector(470, 420, 400)};
  const std::vector<Vector> second = {Vector(300, 300, 300), Vector(520, 500, 480)};
  // The surfaces as made from clear caches.
  Effect9 fresh(nullptr);
  setUp(fresh, second);
  fresh.polygonize();
  const int expectedVertices = fresh.getVertexCount();
  const int expectedTriangles = fresh.getMesh()->triangles.getCount();
  EXPECT_EQ(fresh.getVertexStamp(), expectedVertices) << "the stamp grows by the vertex count";

  // Start near, at and past the limit; the balls move between the two
  // polygonisations, so an entry of the first read as valid would put a
  // wrong vertex into the second.
  const int starts[] = {Effect9::kStampLimit - 5000, Effect9::kStampLimit, Effect9::kStampLimit + 1, INT_MAX - 3};
  for (int start : starts) {
    Effect9 effect(nullptr);
    setUp(effect, first);
    effect.setVertexStamp(start);
    effect.polygonize();
    const int firstVertices = effect.getVertexCount();
    EXPECT_TRUE(shapeOf(*effect.getMesh()).closedAndOriented) << "start " << start;
    EXPECT_LE(effect.getVertexStamp(), INT_MAX);
    for (size_t i = 0; i < second.size(); ++i) effect.placeBall(static_cast<int>(i), second[i]);
    effect.polygonize();
    EXPECT_EQ(effect.getVertexCount(), expectedVertices) << "start " << start;
    EXPECT_EQ(effect.getMesh()->triangles.getCount(), expectedTriangles) << "start " << start;
    SurfaceShape shape = shapeOf(*effect.getMesh());
    EXPECT_TRUE(shape.indicesInRange && shape.closedAndOriented) << "start " << start;
    for (int v = 0; v < effect.getVertexCount(); ++v) {
      ASSERT_NEAR(effect.getMesh()->vertices[v].x, fresh.getMesh()->vertices[v].x, 1e-3f) << "start " << start;
    }
    if (start > Effect9::kStampLimit) {
      EXPECT_EQ(effect.getVertexStamp(), firstVertices + expectedVertices) << "the caches started again at 0";
    }
  }
}

}  // namespace
