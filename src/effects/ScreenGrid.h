#pragma once
// ScreenGrid: the flat grid of the screen-space pictures (the mask fade-in,
// the photo layer, the scan-line jitter): (columns + 1) x (rows + 1)
// vertices at camera depth `depth`, x from -halfWidth (column 0) to
// +halfWidth, y from +halfHeight (row 0) to -halfHeight, vertex (row r,
// column c) at index r x (columns + 1) + c. Cell (r, c) with corner v is the
// triangles (v, v + 1, v + columns + 2) and (v + columns + 2, v + columns + 1,
// v), material 0; every triangle's colour (and normal) indices equal its
// vertex indices, one colour per vertex, opaque black until the owner sets
// them. Every texture channel repeats the triangles' index triples and holds
// (c / columns, r / rows) x uvScale. Under the full-screen view a grid of
// half sizes 0.5 fills the screen.
#include "foundation/RefPtr.h"
#include "scene/Mesh.h"

class ScreenGrid {
 public:
  struct Shape {
    int columns;
    int rows;
    float halfWidth;
    float halfHeight;
    float depth;
    float uvScale;
    int textureChannels;
    // One normal (0, 0, -1) per vertex.
    bool normals;
  };

  // The grid's mesh, without a display.
  static RefPtr<Mesh> build(const Shape& shape);
  static int vertexIndex(const Shape& shape, int row, int column) { return row * (shape.columns + 1) + column; }
};
