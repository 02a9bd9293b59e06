#pragma once
// Effect9: ten coloured metaballs drifting on smooth paths inside a cube of
// 800 units, drawn as one iso-surface that is polygonised again every frame
// by marching cubes on a grid of 30 x 30 x 30 cells.
//
// The polygoniser does not sweep the grid. From each ball it walks down to
// the surface and then follows the surface from cell to neighbouring cell,
// evaluating the field only at the grid points it touches (once each per
// polygonisation) and making each surface vertex once, shared by every cell
// around its edge through three per-axis edge caches keyed by the edge's
// start point. A cache entry holds vertex index + vertex stamp; the stamp
// grows by the vertex count after every polygonisation, so entries of
// earlier surfaces read as absent without clearing the caches. Before the
// stamp could pass what an int holds, the caches are cleared and the stamp
// starts again at 0, so no amount of running ever reads a stale entry as
// valid.
//
// Nothing is allocated per frame: the grid arrays are sized once by init and
// the mesh arrays are emptied and refilled, keeping their storage.
//
// The surface reflects "TUNNEL" through a cube texture; a second, additive
// pass lays the sphere-mapped normal map of "BUMP" over it, lit by a light
// that circles the balls. Drawn in passes 1, 4, 8 and 16.
#include <climits>

#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/Color.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/CubeTexture.h"
#include "rendering/NormalMapTexture.h"
#include "scene/Mesh.h"

// One ball of the field: an inverse-square source of strength 1.
class Metaball : public Object {
 public:
  int kind = 1;
  Vector position;       // grid space, 0 to 800
  Vector fieldPosition;  // the same in field units
  float strength = 1.0f;
  Color color{0.0f, 0.0f, 0.0f, 1.0f};
};

class Effect9 : public Effect {
 public:
  explicit Effect9(Renderer* effectRenderer);

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  // Constants, ten balls, the grid arrays, the textures and a first surface.
  void init();

  // The parts of init that need no device: the constants, the grid arrays
  // (edge caches cleared) and the empty surface mesh.
  void setUpGrid();
  // n balls at random places near the centre, each of a random colour.
  void createBalls(int n);
  // Puts every ball on its path at the current time.
  void moveBalls();
  // Places ball i at a grid-space position (0 to 800 on each axis).
  void placeBall(int i, const Vector& gridPosition);
  // Rebuilds the surface mesh from the balls (no display).
  void polygonize();

  int getBallCount() const { return balls.getCount(); }
  Metaball* getBall(int i) { return balls[i].get(); }
  Mesh* getMesh() { return mesh.get(); }
  int getVertexCount() const { return vertexCount; }
  int getVertexStamp() const { return vertexStamp; }
  void setVertexStamp(int stamp) { vertexStamp = stamp; }
  float getIsoLevel() const { return isoLevel; }
  // Grid points whose field the last polygonisation evaluated.
  int countEvaluatedPoints() const;
  Vector getLightPoint() const { return lightPoint; }
  NormalMapTexture* getNormalMap() { return normalMap.get(); }

  static constexpr int kCells = 30;
  static constexpr int kPoints = kCells + 1;
  static constexpr int kCellCount = kCells * kCells * kCells;
  static constexpr int kPointCount = kPoints * kPoints * kPoints;
  // One polygonisation makes at most one vertex per edge cache entry; the
  // caches are cleared before a polygonisation whose stamp is above this.
  static constexpr int kStampLimit = INT_MAX - 3 * kPointCount;

 private:
  enum CellState { untouched = 0, polygonised = 1, queued = 2 };
  // What the field needs of a ball, gathered in one place per polygonisation.
  struct BallSample {
    float x, y, z, strength, r, g, b;
  };

  float fieldValue(int i, int j, int k);
  float computeField(int i, int j, int k, int index);
  Vector surfaceNormal(const Vector& q) const;
  int polygonizeCell(int x, int y, int z);
  int makeVertex(int edge, int x, int y, int z, const float* values, int cornerBase);
  void followSurfaceFrom(const Metaball& ball);
  void pushNeighbours(int cubeIndex, int x, int y, int z);
  void queueCell(int x, int y, int z);
  void clearEdgeCaches();
  void buildCubeEdgeOffsets(int pointsX, int pointsY);
  static void buildCubeFaceTable();

  RefPtr<Mesh> mesh;
  RefPtr<CubeTexture> cubeTexture;
  RefPtr<NormalMapTexture> normalMap;
  bool remesh = false;
  Matrix objectMatrix;
  Vector lightPoint{0.0f, 0.0f, 100.0f};
  float extent[3] = {800.0f, 800.0f, 800.0f};
  int cells[3] = {kCells, kCells, kCells};
  float fieldScale[3] = {4.0f, 4.0f, 4.0f};
  float isoLevel = 1.0f / 0.105f;
  int vertexStamp = 0;
  Array<RefPtr<Metaball>> balls;
  Array<BallSample> samples;
  Array<int> cellStates;
  Array<float> fieldValues;
  Array<Color> fieldColors;
  Array<int> computedFlags;
  Array<int> cellStack;
  int stackCount = 0;
  Array<int> edgeCaches[3];
  int vertexCount = 0;
  int ballCount = 0;
  // Grid-index offsets of the cube's corners and of its edges' start points.
  int cornerOffsets[8] = {};
  int edgeOffsets[12] = {};

  static unsigned char faceTable[256];

 public:
  // The cube tables: corner c's offset on an axis, edge e's corners (from,
  // to) and the triangle row of a cube index (edge numbers ended by -1).
  static int cornerOffset(int c, int axis);
  static int edgeCorner(int e, int end);
  static const signed char* triangleRow(int cubeIndex);
};
