#pragma once
// Effect26: one waving cloth. A number of point chains (rows) hang from
// points pinned at even steps along the line between two anchors; every
// update blows them with a sum-of-sines wind and pulls each chain straight
// again link by link (the chain-following rule), so neighbouring points of
// a chain keep one fixed distance. The chains are stitched into one
// two-sided textured sheet, drawn unlit in passes 1 and 16. One simulation
// step runs per update, whatever the frame time.
//
// A cloth needs at least two rows of at least two points; init refuses
// smaller counts with a trace, and the cloth then stays empty (it neither
// steps nor draws).
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class ClothRow : public Object {
 public:
  Array<Vector> points;
};

class Effect26 : public Effect {
 public:
  explicit Effect26(Renderer* effectRenderer) : Effect(effectRenderer) {}

  // False (and nothing built) when rows or pointsPerRow is below 2.
  bool init(const String& textureName, int rows, int pointsPerRow, float rowSpacing, float pointSpacing,
            float followFactor, float windAmplitude, float vStart, float vEnd);
  // The pinning line, in the coordinates the cloth is drawn in.
  void setAnchors(const Vector& a, const Vector& b) {
    anchorA = a;
    anchorB = b;
  }
  // Pin, blow, straighten: what every update runs once.
  void step();

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  bool isBuilt() const { return !mesh.isNull(); }
  int getRowCount() const { return rowCount; }
  int getPointsPerRow() const { return pointsPerRow; }
  const Vector& getPoint(int row, int k) const { return rows[row].points[k]; }
  Mesh* getMesh() { return mesh.get(); }

 private:
  void layOut();
  void buildMesh();
  void copyPointsToVertices();

  RefPtr<Mesh> mesh;
  RefPtr<Texture> texture;
  Array<ClothRow> rows;
  int rowCount = 0;
  int pointsPerRow = 0;
  float rowSpacing = 0.0f;
  float pointSpacing = 0.0f;
  float followFactor = 0.0f;
  bool redraw = false;
  Vector anchorA{0, 0, 0};
  Vector anchorB{0, 0, 0};
  float windAmplitude = 0.0f;
  float vStart = 0.0f;
  float vEnd = 0.0f;
};
