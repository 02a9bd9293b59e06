/*
 * Balls are turned into a triangle mesh here, and the mesh is drawn in two layers. Control
 * alternates between update, which moves the balls and only sets remesh, and render, whose first
 * accepted pass after that rebuilds the mesh and its display; the later passes reuse both. Within
 * a rebuild, polygonize copies the balls into samples and sends followSurfaceFrom out from each
 * one; cells then pull field values through fieldValue and vertices through makeVertex. setUpGrid
 * has to run before any of this, because it sizes the arrays and creates the mesh. Grid space runs
 * from 0 to 800 on each axis, field space from 0 to 4, and the finished mesh is centred on the
 * origin.
 */
#include "effects/Effect9.h"

#include <cmath>

#include "effects/OnePictureCubeTexture.h"
#include "foundation/Image.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

namespace {

// Cube corners as (x, y, z) offsets, and each edge's two corners (the
// interpolation runs from the first to the second), its axis (0 x, 1 y,
// 2 z) and the corner it starts at.
constexpr int kCornerOffsets[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                      {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
// Each edge runs from its lower corner to its higher one along its axis. Cells that share an edge
// therefore agree on its start point, which is what lets them find the same cache entry.
constexpr int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                                     {7, 6}, {4, 7}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
// Selects the edge cache. Edge 5, for example, joins corners 5 (1, 1, 0) and 6 (1, 1, 1), which
// differ only in z, so its axis is 2. This must stay in step with kEdgeCorners.
constexpr int kEdgeAxes[12] = {0, 2, 0, 2, 0, 2, 0, 2, 1, 1, 1, 1};

// The marching-cubes triangle table in its common published form: per cube
// index up to five triangles as edge numbers, ended by -1. Its edge
// numbering differs from ours only in edges 10 and 11, which are exchanged
// once below; every triangle keeps the published order of its edges.
constexpr signed char kPublishedTriangles[256][16] = {
    {-1},
    {0, 8, 3, -1},
    {0, 1, 9, -1},
    {1, 8, 3, 9, 8, 1, -1},
    {1, 2, 10, -1},
    {0, 8, 3, 1, 2, 10, -1},
    {9, 2, 10, 0, 2, 9, -1},
    {2, 8, 3, 2, 10, 8, 10, 9, 8, -1},
    {3, 11, 2, -1},
    {0, 11, 2, 8, 11, 0, -1},
    {1, 9, 0, 2, 3, 11, -1},
    {1, 11, 2, 1, 9, 11, 9, 8, 11, -1},
    {3, 10, 1, 11, 10, 3, -1},
    {0, 10, 1, 0, 8, 10, 8, 11, 10, -1},
    {3, 9, 0, 3, 11, 9, 11, 10, 9, -1},
    {9, 8, 10, 10, 8, 11, -1},
    {4, 7, 8, -1},
    {4, 3, 0, 7, 3, 4, -1},
    {0, 1, 9, 8, 4, 7, -1},
    {4, 1, 9, 4, 7, 1, 7, 3, 1, -1},
    {1, 2, 10, 8, 4, 7, -1},
    {3, 4, 7, 3, 0, 4, 1, 2, 10, -1},
    {9, 2, 10, 9, 0, 2, 8, 4, 7, -1},
    {2, 10, 9, 2, 9, 7, 2, 7, 3, 7, 9, 4, -1},
    {8, 4, 7, 3, 11, 2, -1},
    {11, 4, 7, 11, 2, 4, 2, 0, 4, -1},
    {9, 0, 1, 8, 4, 7, 2, 3, 11, -1},
    {4, 7, 11, 9, 4, 11, 9, 11, 2, 9, 2, 1, -1},
    {3, 10, 1, 3, 11, 10, 7, 8, 4, -1},
    {1, 11, 10, 1, 4, 11, 1, 0, 4, 7, 11, 4, -1},
    {4, 7, 8, 9, 0, 11, 9, 11, 10, 11, 0, 3, -1},
    {4, 7, 11, 4, 11, 9, 9, 11, 10, -1},
    {9, 5, 4, -1},
    {9, 5, 4, 0, 8, 3, -1},
    {0, 5, 4, 1, 5, 0, -1},
    {8, 5, 4, 8, 3, 5, 3, 1, 5, -1},
    {1, 2, 10, 9, 5, 4, -1},
    {3, 0, 8, 1, 2, 10, 4, 9, 5, -1},
    {5, 2, 10, 5, 4, 2, 4, 0, 2, -1},
    {2, 10, 5, 3, 2, 5, 3, 5, 4, 3, 4, 8, -1},
    {9, 5, 4, 2, 3, 11, -1},
    {0, 11, 2, 0, 8, 11, 4, 9, 5, -1},
    {0, 5, 4, 0, 1, 5, 2, 3, 11, -1},
    {2, 1, 5, 2, 5, 8, 2, 8, 11, 4, 8, 5, -1},
    {10, 3, 11, 10, 1, 3, 9, 5, 4, -1},
    {4, 9, 5, 0, 8, 1, 8, 10, 1, 8, 11, 10, -1},
    {5, 4, 0, 5, 0, 11, 5, 11, 10, 11, 0, 3, -1},
    {5, 4, 8, 5, 8, 10, 10, 8, 11, -1},
    {9, 7, 8, 5, 7, 9, -1},
    {9, 3, 0, 9, 5, 3, 5, 7, 3, -1},
    {0, 7, 8, 0, 1, 7, 1, 5, 7, -1},
    {1, 5, 3, 3, 5, 7, -1},
    {9, 7, 8, 9, 5, 7, 10, 1, 2, -1},
    {10, 1, 2, 9, 5, 0, 5, 3, 0, 5, 7, 3, -1},
    {8, 0, 2, 8, 2, 5, 8, 5, 7, 10, 5, 2, -1},
    {2, 10, 5, 2, 5, 3, 3, 5, 7, -1},
    {7, 9, 5, 7, 8, 9, 3, 11, 2, -1},
    {9, 5, 7, 9, 7, 2, 9, 2, 0, 2, 7, 11, -1},
    {2, 3, 11, 0, 1, 8, 1, 7, 8, 1, 5, 7, -1},
    {11, 2, 1, 11, 1, 7, 7, 1, 5, -1},
    {9, 5, 8, 8, 5, 7, 10, 1, 3, 10, 3, 11, -1},
    {5, 7, 0, 5, 0, 9, 7, 11, 0, 1, 0, 10, 11, 10, 0, -1},
    {11, 10, 0, 11, 0, 3, 10, 5, 0, 8, 0, 7, 5, 7, 0, -1},
    {11, 10, 5, 7, 11, 5, -1},
    {10, 6, 5, -1},
    {0, 8, 3, 5, 10, 6, -1},
    {9, 0, 1, 5, 10, 6, -1},
    {1, 8, 3, 1, 9, 8, 5, 10, 6, -1},
    {1, 6, 5, 2, 6, 1, -1},
    {1, 6, 5, 1, 2, 6, 3, 0, 8, -1},
    {9, 6, 5, 9, 0, 6, 0, 2, 6, -1},
    {5, 9, 8, 5, 8, 2, 5, 2, 6, 3, 2, 8, -1},
    {2, 3, 11, 10, 6, 5, -1},
    {11, 0, 8, 11, 2, 0, 10, 6, 5, -1},
    {0, 1, 9, 2, 3, 11, 5, 10, 6, -1},
    {5, 10, 6, 1, 9, 2, 9, 11, 2, 9, 8, 11, -1},
    {6, 3, 11, 6, 5, 3, 5, 1, 3, -1},
    {0, 8, 11, 0, 11, 5, 0, 5, 1, 5, 11, 6, -1},
    {3, 11, 6, 0, 3, 6, 0, 6, 5, 0, 5, 9, -1},
    {6, 5, 9, 6, 9, 11, 11, 9, 8, -1},
    {5, 10, 6, 4, 7, 8, -1},
    {4, 3, 0, 4, 7, 3, 6, 5, 10, -1},
    {1, 9, 0, 5, 10, 6, 8, 4, 7, -1},
    {10, 6, 5, 1, 9, 7, 1, 7, 3, 7, 9, 4, -1},
    {6, 1, 2, 6, 5, 1, 4, 7, 8, -1},
    {1, 2, 5, 5, 2, 6, 3, 0, 4, 3, 4, 7, -1},
    {8, 4, 7, 9, 0, 5, 0, 6, 5, 0, 2, 6, -1},
    {7, 3, 9, 7, 9, 4, 3, 2, 9, 5, 9, 6, 2, 6, 9, -1},
    {3, 11, 2, 7, 8, 4, 10, 6, 5, -1},
    {5, 10, 6, 4, 7, 2, 4, 2, 0, 2, 7, 11, -1},
    {0, 1, 9, 4, 7, 8, 2, 3, 11, 5, 10, 6, -1},
    {9, 2, 1, 9, 11, 2, 9, 4, 11, 7, 11, 4, 5, 10, 6, -1},
    {8, 4, 7, 3, 11, 5, 3, 5, 1, 5, 11, 6, -1},
    {5, 1, 11, 5, 11, 6, 1, 0, 11, 7, 11, 4, 0, 4, 11, -1},
    {0, 5, 9, 0, 6, 5, 0, 3, 6, 11, 6, 3, 8, 4, 7, -1},
    {6, 5, 9, 6, 9, 11, 4, 7, 9, 7, 11, 9, -1},
    {10, 4, 9, 6, 4, 10, -1},
    {4, 10, 6, 4, 9, 10, 0, 8, 3, -1},
    {10, 0, 1, 10, 6, 0, 6, 4, 0, -1},
    {8, 3, 1, 8, 1, 6, 8, 6, 4, 6, 1, 10, -1},
    {1, 4, 9, 1, 2, 4, 2, 6, 4, -1},
    {3, 0, 8, 1, 2, 9, 2, 4, 9, 2, 6, 4, -1},
    {0, 2, 4, 4, 2, 6, -1},
    {8, 3, 2, 8, 2, 4, 4, 2, 6, -1},
    {10, 4, 9, 10, 6, 4, 11, 2, 3, -1},
    {0, 8, 2, 2, 8, 11, 4, 9, 10, 4, 10, 6, -1},
    {3, 11, 2, 0, 1, 6, 0, 6, 4, 6, 1, 10, -1},
    {6, 4, 1, 6, 1, 10, 4, 8, 1, 2, 1, 11, 8, 11, 1, -1},
    {9, 6, 4, 9, 3, 6, 9, 1, 3, 11, 6, 3, -1},
    {8, 11, 1, 8, 1, 0, 11, 6, 1, 9, 1, 4, 6, 4, 1, -1},
    {3, 11, 6, 3, 6, 0, 0, 6, 4, -1},
    {6, 4, 8, 11, 6, 8, -1},
    {7, 10, 6, 7, 8, 10, 8, 9, 10, -1},
    {0, 7, 3, 0, 10, 7, 0, 9, 10, 6, 7, 10, -1},
    {10, 6, 7, 1, 10, 7, 1, 7, 8, 1, 8, 0, -1},
    {10, 6, 7, 10, 7, 1, 1, 7, 3, -1},
    {1, 2, 6, 1, 6, 8, 1, 8, 9, 8, 6, 7, -1},
    {2, 6, 9, 2, 9, 1, 6, 7, 9, 0, 9, 3, 7, 3, 9, -1},
    {7, 8, 0, 7, 0, 6, 6, 0, 2, -1},
    {7, 3, 2, 6, 7, 2, -1},
    {2, 3, 11, 10, 6, 8, 10, 8, 9, 8, 6, 7, -1},
    {2, 0, 7, 2, 7, 11, 0, 9, 7, 6, 7, 10, 9, 10, 7, -1},
    {1, 8, 0, 1, 7, 8, 1, 10, 7, 6, 7, 10, 2, 3, 11, -1},
    {11, 2, 1, 11, 1, 7, 10, 6, 1, 6, 7, 1, -1},
    {8, 9, 6, 8, 6, 7, 9, 1, 6, 11, 6, 3, 1, 3, 6, -1},
    {0, 9, 1, 11, 6, 7, -1},
    {7, 8, 0, 7, 0, 6, 3, 11, 0, 11, 6, 0, -1},
    {7, 11, 6, -1},
    {7, 6, 11, -1},
    {3, 0, 8, 11, 7, 6, -1},
    {0, 1, 9, 11, 7, 6, -1},
    {8, 1, 9, 8, 3, 1, 11, 7, 6, -1},
    {10, 1, 2, 6, 11, 7, -1},
    {1, 2, 10, 3, 0, 8, 6, 11, 7, -1},
    {2, 9, 0, 2, 10, 9, 6, 11, 7, -1},
    {6, 11, 7, 2, 10, 3, 10, 8, 3, 10, 9, 8, -1},
    {7, 2, 3, 6, 2, 7, -1},
    {7, 0, 8, 7, 6, 0, 6, 2, 0, -1},
    {2, 7, 6, 2, 3, 7, 0, 1, 9, -1},
    {1, 6, 2, 1, 8, 6, 1, 9, 8, 8, 7, 6, -1},
    {10, 7, 6, 10, 1, 7, 1, 3, 7, -1},
    {10, 7, 6, 1, 7, 10, 1, 8, 7, 1, 0, 8, -1},
    {0, 3, 7, 0, 7, 10, 0, 10, 9, 6, 10, 7, -1},
    {7, 6, 10, 7, 10, 8, 8, 10, 9, -1},
    {6, 8, 4, 11, 8, 6, -1},
    {3, 6, 11, 3, 0, 6, 0, 4, 6, -1},
    {8, 6, 11, 8, 4, 6, 9, 0, 1, -1},
    {9, 4, 6, 9, 6, 3, 9, 3, 1, 11, 3, 6, -1},
    {6, 8, 4, 6, 11, 8, 2, 10, 1, -1},
    {1, 2, 10, 3, 0, 11, 0, 6, 11, 0, 4, 6, -1},
    {4, 11, 8, 4, 6, 11, 0, 2, 9, 2, 10, 9, -1},
    {10, 9, 3, 10, 3, 2, 9, 4, 3, 11, 3, 6, 4, 6, 3, -1},
    {8, 2, 3, 8, 4, 2, 4, 6, 2, -1},
    {0, 4, 2, 4, 6, 2, -1},
    {1, 9, 0, 2, 3, 4, 2, 4, 6, 4, 3, 8, -1},
    {1, 9, 4, 1, 4, 2, 2, 4, 6, -1},
    {8, 1, 3, 8, 6, 1, 8, 4, 6, 6, 10, 1, -1},
    {10, 1, 0, 10, 0, 6, 6, 0, 4, -1},
    {4, 6, 3, 4, 3, 8, 6, 10, 3, 0, 3, 9, 10, 9, 3, -1},
    {10, 9, 4, 6, 10, 4, -1},
    {4, 9, 5, 7, 6, 11, -1},
    {0, 8, 3, 4, 9, 5, 11, 7, 6, -1},
    {5, 0, 1, 5, 4, 0, 7, 6, 11, -1},
    {11, 7, 6, 8, 3, 4, 3, 5, 4, 3, 1, 5, -1},
    {9, 5, 4, 10, 1, 2, 7, 6, 11, -1},
    {6, 11, 7, 1, 2, 10, 0, 8, 3, 4, 9, 5, -1},
    {7, 6, 11, 5, 4, 10, 4, 2, 10, 4, 0, 2, -1},
    {3, 4, 8, 3, 5, 4, 3, 2, 5, 10, 5, 2, 11, 7, 6, -1},
    {7, 2, 3, 7, 6, 2, 5, 4, 9, -1},
    {9, 5, 4, 0, 8, 6, 0, 6, 2, 6, 8, 7, -1},
    {3, 6, 2, 3, 7, 6, 1, 5, 0, 5, 4, 0, -1},
    {6, 2, 8, 6, 8, 7, 2, 1, 8, 4, 8, 5, 1, 5, 8, -1},
    {9, 5, 4, 10, 1, 6, 1, 7, 6, 1, 3, 7, -1},
    {1, 6, 10, 1, 7, 6, 1, 0, 7, 8, 7, 0, 9, 5, 4, -1},
    {4, 0, 10, 4, 10, 5, 0, 3, 10, 6, 10, 7, 3, 7, 10, -1},
    {7, 6, 10, 7, 10, 8, 5, 4, 10, 4, 8, 10, -1},
    {6, 9, 5, 6, 11, 9, 11, 8, 9, -1},
    {3, 6, 11, 0, 6, 3, 0, 5, 6, 0, 9, 5, -1},
    {0, 11, 8, 0, 5, 11, 0, 1, 5, 5, 6, 11, -1},
    {6, 11, 3, 6, 3, 5, 5, 3, 1, -1},
    {1, 2, 10, 9, 5, 11, 9, 11, 8, 11, 5, 6, -1},
    {0, 11, 3, 0, 6, 11, 0, 9, 6, 5, 6, 9, 1, 2, 10, -1},
    {11, 8, 5, 11, 5, 6, 8, 0, 5, 10, 5, 2, 0, 2, 5, -1},
    {6, 11, 3, 6, 3, 5, 2, 10, 3, 10, 5, 3, -1},
    {5, 8, 9, 5, 2, 8, 5, 6, 2, 3, 8, 2, -1},
    {9, 5, 6, 9, 6, 0, 0, 6, 2, -1},
    {1, 5, 8, 1, 8, 0, 5, 6, 8, 3, 8, 2, 6, 2, 8, -1},
    {1, 5, 6, 2, 1, 6, -1},
    {1, 3, 6, 1, 6, 10, 3, 8, 6, 5, 6, 9, 8, 9, 6, -1},
    {10, 1, 0, 10, 0, 6, 9, 5, 0, 5, 6, 0, -1},
    {0, 3, 8, 5, 6, 10, -1},
    {10, 5, 6, -1},
    {11, 5, 10, 7, 5, 11, -1},
    {11, 5, 10, 11, 7, 5, 8, 3, 0, -1},
    {5, 11, 7, 5, 10, 11, 1, 9, 0, -1},
    {10, 7, 5, 10, 11, 7, 9, 8, 1, 8, 3, 1, -1},
    {11, 1, 2, 11, 7, 1, 7, 5, 1, -1},
    {0, 8, 3, 1, 2, 7, 1, 7, 5, 7, 2, 11, -1},
    {9, 7, 5, 9, 2, 7, 9, 0, 2, 2, 11, 7, -1},
    {7, 5, 2, 7, 2, 11, 5, 9, 2, 3, 2, 8, 9, 8, 2, -1},
    {2, 5, 10, 2, 3, 5, 3, 7, 5, -1},
    {8, 2, 0, 8, 5, 2, 8, 7, 5, 10, 2, 5, -1},
    {9, 0, 1, 5, 10, 3, 5, 3, 7, 3, 10, 2, -1},
    {9, 8, 2, 9, 2, 1, 8, 7, 2, 10, 2, 5, 7, 5, 2, -1},
    {1, 3, 5, 3, 7, 5, -1},
    {0, 8, 7, 0, 7, 1, 1, 7, 5, -1},
    {9, 0, 3, 9, 3, 5, 5, 3, 7, -1},
    {9, 8, 7, 5, 9, 7, -1},
    {5, 8, 4, 5, 10, 8, 10, 11, 8, -1},
    {5, 0, 4, 5, 11, 0, 5, 10, 11, 11, 3, 0, -1},
    {0, 1, 9, 8, 4, 10, 8, 10, 11, 10, 4, 5, -1},
    {10, 11, 4, 10, 4, 5, 11, 3, 4, 9, 4, 1, 3, 1, 4, -1},
    {2, 5, 1, 2, 8, 5, 2, 11, 8, 4, 5, 8, -1},
    {0, 4, 11, 0, 11, 3, 4, 5, 11, 2, 11, 1, 5, 1, 11, -1},
    {0, 2, 5, 0, 5, 9, 2, 11, 5, 4, 5, 8, 11, 8, 5, -1},
    {9, 4, 5, 2, 11, 3, -1},
    {2, 5, 10, 3, 5, 2, 3, 4, 5, 3, 8, 4, -1},
    {5, 10, 2, 5, 2, 4, 4, 2, 0, -1},
    {3, 10, 2, 3, 5, 10, 3, 8, 5, 4, 5, 8, 0, 1, 9, -1},
    {5, 10, 2, 5, 2, 4, 1, 9, 2, 9, 4, 2, -1},
    {8, 4, 5, 8, 5, 3, 3, 5, 1, -1},
    {0, 4, 5, 1, 0, 5, -1},
    {8, 4, 5, 8, 5, 3, 9, 0, 5, 0, 3, 5, -1},
    {9, 4, 5, -1},
    {4, 11, 7, 4, 9, 11, 9, 10, 11, -1},
    {0, 8, 3, 4, 9, 7, 9, 11, 7, 9, 10, 11, -1},
    {1, 10, 11, 1, 11, 4, 1, 4, 0, 7, 4, 11, -1},
    {3, 1, 4, 3, 4, 8, 1, 10, 4, 7, 4, 11, 10, 11, 4, -1},
    {4, 11, 7, 9, 11, 4, 9, 2, 11, 9, 1, 2, -1},
    {9, 7, 4, 9, 11, 7, 9, 1, 11, 2, 11, 1, 0, 8, 3, -1},
    {11, 7, 4, 11, 4, 2, 2, 4, 0, -1},
    {11, 7, 4, 11, 4, 2, 8, 3, 4, 3, 2, 4, -1},
    {2, 9, 10, 2, 7, 9, 2, 3, 7, 7, 4, 9, -1},
    {9, 10, 7, 9, 7, 4, 10, 2, 7, 8, 7, 0, 2, 0, 7, -1},
    {3, 7, 10, 3, 10, 2, 7, 4, 10, 1, 10, 0, 4, 0, 10, -1},
    {1, 10, 2, 8, 7, 4, -1},
    {4, 9, 1, 4, 1, 7, 7, 1, 3, -1},
    {4, 9, 1, 4, 1, 7, 0, 8, 1, 8, 7, 1, -1},
    {4, 0, 3, 7, 4, 3, -1},
    {4, 8, 7, -1},
    {9, 10, 8, 10, 11, 8, -1},
    {3, 0, 9, 3, 9, 11, 11, 9, 10, -1},
    {0, 1, 10, 0, 10, 8, 8, 10, 11, -1},
    {3, 1, 10, 11, 3, 10, -1},
    {1, 2, 11, 1, 11, 9, 9, 11, 8, -1},
    {3, 0, 9, 3, 9, 11, 1, 2, 9, 2, 11, 9, -1},
    {0, 2, 11, 8, 0, 11, -1},
    {3, 2, 11, -1},
    {2, 3, 8, 2, 8, 10, 10, 8, 9, -1},
    {9, 10, 2, 0, 9, 2, -1},
    {2, 3, 8, 2, 8, 10, 0, 1, 8, 1, 10, 8, -1},
    {1, 10, 2, -1},
    {1, 3, 8, 9, 1, 8, -1},
    {0, 9, 1, -1},
    {0, 3, 8, -1},
    {-1},
};

// Wraps the array in a struct because a function cannot return a bare array.
struct TriangleTable {
  signed char rows[256][16];
};

// Runs at compile time. Published row 4, {1, 2, 10, -1}, becomes {1, 2, 11, -1}: with corner 2
// alone inside, the crossed edges are the three that meet there, and here the upright one from
// corner 2 to corner 6 has number 11.
constexpr TriangleTable inOurEdgeNumbering() {
  TriangleTable table{};
  for (int m = 0; m < 256; ++m) {
    for (int i = 0; i < 16; ++i) {
      const signed char e = kPublishedTriangles[m][i];
      // The end mark -1 passes through unchanged. Entries behind it are zero filling, which would
      // read as edge 0, so a reader has to stop at the mark.
      table.rows[m][i] = e == 10 ? 11 : (e == 11 ? 10 : e);
    }
  }
  return table;
}
constexpr TriangleTable kTriangles = inOurEdgeNumbering();

// The cube's faces in the order +x, -x, +y, -y, +z, -z: the corners on each
// and the step to the neighbouring cell across it.
constexpr int kFaceCorners[6] = {0x66, 0x99, 0xF0, 0x0F, 0xCC, 0x33};
// Must keep the order of kFaceCorners, since one face number f indexes both tables as well as the
// bits of faceTable.
constexpr int kFaceSteps[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// An edge slot of a cell whose vertex is not known yet.
constexpr int kNoVertex = -256;
// Squared distances below this count as this (the field stays finite).
constexpr float kNearest = 0.0001f;

// Returns exactly a at t = 0 and exactly b at t = 1.
float lerp(float a, float b, float t) { return a * (1.0f - t) + b * t; }

// A colour channel into 0 to 1 (as Color::clamp: not >= 0 gives 0).
float clamped(float c) { return c >= 0.0f ? (c > 1.0f ? 1.0f : c) : 0.0f; }

}  // namespace

// Shared by all Effect9 objects. Each constructor fills it again with the same values, as they
// depend only on the constant tables.
unsigned char Effect9::faceTable[256];

int Effect9::cornerOffset(int c, int axis) { return kCornerOffsets[c][axis]; }
int Effect9::edgeCorner(int e, int end) { return kEdgeCorners[e][end]; }
// The row uses the same edge numbering as edgeCorner, not the published one.
const signed char* Effect9::triangleRow(int cubeIndex) { return kTriangles.rows[cubeIndex]; }

// Counts boundary points too, because fieldValue sets the flag before it finds that a point lies
// on the boundary.
int Effect9::countEvaluatedPoints() const {
  int n = 0;
  for (int i = 0; i < computedFlags.getCount(); ++i) n += computedFlags[i] != 0 ? 1 : 0;
  return n;
}

Effect9::Effect9(Renderer* effectRenderer) : Effect(effectRenderer) { buildCubeFaceTable(); }

// Bit f of entry m: the surface crosses face f of a cube with corner bits m
// (the face's corners are neither all inside nor all outside).
void Effect9::buildCubeFaceTable() {
  for (int m = 0; m < 256; ++m) {
    unsigned char bits = 0;
    for (int f = 0; f < 6; ++f) {
      const int inside = m & kFaceCorners[f];
      // With only corner 0 inside (m = 1), faces -x, -y and -z each have one of their four corners
      // inside, so bits 1, 3 and 5 are set and the entry is 42. Entries 0 and 255 come out as 0,
      // so such cells have no neighbours to follow.
      if (inside != 0 && inside != kFaceCorners[f]) bits = static_cast<unsigned char>(bits | (1 << f));
    }
    faceTable[m] = bits;
  }
}

// Precomputes index distances from a cell's base point, in the layout i + pointsX * (j + pointsY *
// k) that fieldValue uses. With 31 points per axis, corner 6 at (1, 1, 1) lies 1 + 31 * (1 + 31) =
// 993 entries further on. The arguments are counts of points, not of cells.
void Effect9::buildCubeEdgeOffsets(int pointsX, int pointsY) {
  for (int c = 0; c < 8; ++c) {
    cornerOffsets[c] = kCornerOffsets[c][0] + pointsX * (kCornerOffsets[c][1] + pointsY * kCornerOffsets[c][2]);
  }
  // An edge is keyed by its first corner, so its offset is simply that corner's.
  for (int e = 0; e < 12; ++e) edgeOffsets[e] = cornerOffsets[kEdgeCorners[e][0]];
}

void Effect9::setUpGrid() {
  for (int a = 0; a < 3; ++a) {
    extent[a] = 800.0f;
    cells[a] = kCells;
    fieldScale[a] = 4.0f;
  }
  // About 9.52. A lone ball of strength 1 reaches this level at a distance of sqrt(0.105), about
  // 0.324 field units or 65 grid units, which is roughly two and a half cells.
  isoLevel = 1.0f / 0.105f;
  vertexStamp = 0;
  cellStates.setCount(kCellCount);
  cellStates.fill(untouched);
  fieldValues.setCount(kPointCount);
  fieldValues.fill(0.0f);
  fieldColors.setCount(kPointCount);
  computedFlags.setCount(kPointCount);
  computedFlags.fill(0);
  // Every cell is queued at most once per polygonisation.
  cellStack.setCount(3 * kCellCount);
  stackCount = 0;
  // Each cache has an entry for every grid point, even those where no edge of that axis starts, so
  // the plain grid index serves all three caches.
  for (Array<int>& cache : edgeCaches) cache.setCount(kPointCount);
  clearEdgeCaches();
  buildCubeEdgeOffsets(kPoints, kPoints);
  time = 0.0;
  mesh = new Mesh;
  mesh->setMaterialCount(1);
  mesh->getMaterial(0).twoSided = false;
}

// Emptying and resetting belong together. If the stamp went back to 0 while old entries stayed,
// those entries would give values of 0 or more and pass for vertices of the new surface.
void Effect9::clearEdgeCaches() {
  for (Array<int>& cache : edgeCaches) cache.fill(-1);
  vertexStamp = 0;
}

// Appends to the balls already present. With an extent of 800 each coordinate is 400 + 200 *
// randomFloat().
void Effect9::createBalls(int n) {
  for (int i = 0; i < n; ++i) {
    RefPtr<Metaball> ball(new Metaball);
    Vector p;
    p.x = extent[0] / 2 + randomFloat() * (extent[0] / 2 - extent[0] / 4);
    p.y = extent[1] / 2 + randomFloat() * (extent[1] / 2 - extent[1] / 4);
    p.z = extent[2] / 2 + randomFloat() * (extent[2] / 2 - extent[2] / 4);
    ball->strength = 1.0f;
    ball->color.b = randomFloat();
    ball->color.g = randomFloat();
    ball->color.r = randomFloat();
    ball->color.a = 1.0f;
    ball->kind = 1;
    balls.add(ball);
    // Comes after the add, since placeBall looks the ball up by its index.
    placeBall(balls.getCount() - 1, p);
  }
}

// Keeps both positions of a ball in step: 200 grid units are one field unit. The walk to the
// surface starts from position while the field is computed from fieldPosition, so changing only
// one would start the walk away from the ball.
void Effect9::placeBall(int i, const Vector& gridPosition) {
  Metaball& ball = *balls[i];
  ball.position = gridPosition;
  ball.fieldPosition.set(gridPosition.x * fieldScale[0] / extent[0], gridPosition.y * fieldScale[1] / extent[1],
                         gridPosition.z * fieldScale[2] / extent[2]);
}

// The positions depend only on time and ball index, not on the previous positions, so calling this
// twice at the same time changes nothing.
void Effect9::moveBalls() {
  const double t = time;
  // About 296, which keeps every coordinate between roughly 104 and 696. A lone ball with its
  // radius of about 65 thus stays clear of the grid's border; where several balls merge and swell
  // past it, the zeros on the boundary planes close the surface.
  const double reach = static_cast<double>(extent[0]) / 2.7;
  const double centre[3] = {static_cast<double>(extent[0]) / 2.0, static_cast<double>(extent[1]) / 2.0,
                           static_cast<double>(extent[2]) / 2.0};
  for (int i = 0; i < balls.getCount(); ++i) {
    // Each argument is a bounded wobble plus a steady drift, here 0.46 per unit of time against
    // 0.36 for y and 0.34 for z. The index i shifts the phase, so the balls follow different
    // courses.
    const double cx = std::sin(t + 1.2 * i) + (2.3 * t + i + 5431.1235) * 2.0 / 10.0;
    const double cy = std::cos((t + 3.4 * i) * 2.0 / 3.0) + (1.2 * t + i + 1234.4321) * 3.0 / 10.0;
    const double cz = std::cos((t + 2.4 * i) * 4.0 / 3.0) + (3.4 * t + i + 5678.6787) / 10.0;
    placeBall(i, Vector(static_cast<float>(centre[0] + reach * std::sin(cx / 1.2)),
                        static_cast<float>(centre[1] + reach * std::sin(cy / 1.2)),
                        static_cast<float>(centre[2] + reach * std::cos(cz / 1.2))));
  }
}

// ---------------------------------------------------------------------------
// The field.

float Effect9::fieldValue(int i, int j, int k) {
  const int index = i + kPoints * (j + kPoints * k);
  // A grid point belongs to up to eight cells, so most requests in a followed surface can end
  // here. The flags hold for one surface only and polygonize clears them.
  if (computedFlags[index] != 0) return fieldValues[index];
  computedFlags[index] = 1;
  // The boundary planes hold 0, so the surface never leaves the grid.
  if (i <= 0 || j <= 0 || k <= 0 || i >= cells[0] || j >= cells[1] || k >= cells[2]) {
    fieldValues[index] = 0.0f;
    return 0.0f;
  }
  return computeField(i, j, k, index);
}

// The sum of the balls' fields at a grid point, and their colours blended
// by how strongly each ball holds the point.
float Effect9::computeField(int i, int j, int k, int index) {
  // Grid index to field units: with these settings it is i * 4 / 30, so i = 15 gives 2, the middle
  // of the field.
  const float px = i * (extent[0] / cells[0]) * fieldScale[0] / extent[0];
  const float py = j * (extent[1] / cells[1]) * fieldScale[1] / extent[1];
  const float pz = k * (extent[2] / cells[2]) * fieldScale[2] / extent[2];
  const float perIso = 1.0f / isoLevel;
  float r = 0.0f, g = 0.0f, b = 0.0f, total = 0.0f;
  // The order matters for the colour, though not in substance for the sum. Each ball is blended
  // over those before it, so ball 0 comes last and has the final say.
  for (int n = ballCount - 1; n >= 0; --n) {
    const BallSample& ball = samples[n];
    const float dx = ball.x - px, dy = ball.y - py, dz = ball.z - pz;
    float d2 = dx * dx + dy * dy + dz * dz;
    // Caps one ball's contribution at strength / 0.0001 and avoids a division by zero when a ball
    // sits exactly on a grid point. surfaceNormal applies the same limit.
    if (d2 < kNearest) d2 = kNearest;
    const float f = ball.strength / d2;
    // The weight is the ball's share of the iso level: a contribution of 2.38 gives about 0.25. At
    // the level or above it is 1, and the ball's colour replaces whatever was gathered before.
    float w = f >= isoLevel ? 1.0f : f * perIso;
    // Reached only with a negative strength: such a ball lowers the field but leaves the colour
    // alone.
    if (w < 0.0f) w = 0.0f;
    r = ball.r * w + r * (1.0f - w);
    g = ball.g * w + g * (1.0f - w);
    b = ball.b * w + b * (1.0f - w);
    total += f;
  }
  fieldValues[index] = total;
  fieldColors[index].set(clamped(r), clamped(g), clamped(b), 1.0f);
  return total;
}

// The normalised negative gradient of the field at grid position q: the
// outward normal of the surface there.
Vector Effect9::surfaceNormal(const Vector& q) const {
  const float px = q.x * fieldScale[0] / extent[0];
  const float py = q.y * fieldScale[1] / extent[1];
  const float pz = q.z * fieldScale[2] / extent[2];
  Vector n(0.0f, 0.0f, 0.0f);
  for (int i = ballCount - 1; i >= 0; --i) {
    const BallSample& ball = samples[i];
    const float dx = px - ball.x, dy = py - ball.y, dz = pz - ball.z;
    float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < kNearest) d2 = kNearest;
    // A ball's field is strength / d2, whose gradient is -2 * strength * d / (d2 * d2). With the
    // sign turned round, the vector points away from the ball, where the field falls.
    const float s = 2.0f * ball.strength / (d2 * d2);
    n.x += dx * s;
    n.y += dy * s;
    n.z += dz * s;
  }
  n.normalize();
  return n;
}

// ---------------------------------------------------------------------------
// Polygonisation.

// The vertex where edge e of cell (x, y, z) crosses the iso level, appended
// with its normal and colour; returns its index.
int Effect9::makeVertex(int e, int x, int y, int z, const float* values, int cornerBase) {
  const int c0 = kEdgeCorners[e][0];
  const int c1 = kEdgeCorners[e][1];
  // The triangle table names only edges with one end above the level and the other not, so the
  // divisor is not zero and t lies within 0 to 1. For values 12 and 7 it is (9.524 - 12) / (7 -
  // 12), about 0.495.
  const float t = (isoLevel - values[c0]) / (values[c1] - values[c0]);
  const float stepX = extent[0] / cells[0];
  const float stepY = extent[1] / cells[1];
  const float stepZ = extent[2] / cells[2];
  // On the two axes across the edge both corners have the same offset, so t moves the point only
  // along the edge.
  const Vector q(lerp(static_cast<float>(kCornerOffsets[c0][0]), static_cast<float>(kCornerOffsets[c1][0]), t) * stepX +
                     x * stepX,
                 lerp(static_cast<float>(kCornerOffsets[c0][1]), static_cast<float>(kCornerOffsets[c1][1]), t) * stepY +
                     y * stepY,
                 lerp(static_cast<float>(kCornerOffsets[c0][2]), static_cast<float>(kCornerOffsets[c1][2]), t) * stepZ +
                     z * stepZ);
  const Color& a = fieldColors[cornerBase + cornerOffsets[c0]];
  const Color& b = fieldColors[cornerBase + cornerOffsets[c1]];
  mesh->colors.add(Color(lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), 1.0f));
  mesh->normals.add(surfaceNormal(q));
  // Shifts 0 to 800 to -400 to 400, so that the mesh is centred on the object's origin. The normal
  // was taken first because surfaceNormal expects the unshifted position.
  mesh->vertices.add(Vector(q.x - extent[0] / 2, q.y - extent[1] / 2, q.z - extent[2] / 2));
  return vertexCount++;
}

// Polygonises cell (x, y, z) into the mesh and returns its cube index.
int Effect9::polygonizeCell(int x, int y, int z) {
  const int base = x + kPoints * (y + kPoints * z);
  float values[8];
  int cubeIndex = 0;
  for (int c = 0; c < 8; ++c) {
    values[c] = fieldValue(x + kCornerOffsets[c][0], y + kCornerOffsets[c][1], z + kCornerOffsets[c][2]);
    // A corner exactly at the level counts as outside. Every cell applies this same test to the
    // shared value, so neighbours agree on which edges are crossed.
    if (values[c] > isoLevel) cubeIndex |= 1 << c;
  }
  int slots[12];
  for (int& slot : slots) slot = kNoVertex;
  // Room for five triangles of three corners, the most a table row holds.
  int listed[15];
  int count = 0;
  // Rows 0 and 255 begin with -1, so cells wholly outside or inside make no vertices and no
  // triangles.
  for (const signed char* row = kTriangles.rows[cubeIndex]; *row != -1; ++row) {
    const int e = *row;
    int& entry = edgeCaches[kEdgeAxes[e]][base + edgeOffsets[e]];
    // Suppose the first surface had 500 vertices: it stored 0 to 499 and the stamp then rose to
    // 500. Its last entry now gives 499 - 500 = -1, which means absent, while a new vertex 3 is
    // stored as 503 and read back as 3.
    const int made = entry - vertexStamp;
    if (made >= 0) {
      slots[e] = made;
    } else if (slots[e] == kNoVertex) {
      slots[e] = makeVertex(e, x, y, z, values, base);
      entry = slots[e] + vertexStamp;
    }
    listed[count++] = slots[e];
  }
  // Also marks cells that gave no triangles, so neither a walk nor the queue takes them again.
  cellStates[x + kCells * (y + kCells * z)] = polygonised;
  for (int i = 0; i + 2 < count; i += 3) {
    Triangle& triangle = *mesh->triangles.grow(1);
    // Corners are copied in table order, which keeps the winding. One index does for position,
    // normal and colour because makeVertex fills those arrays in parallel.
    for (int k = 0; k < 3; ++k) triangle.vertex[k] = triangle.normal[k] = triangle.color[k] = listed[i + k];
    triangle.material = 0;
  }
  return cubeIndex;
}

// Marks the cell at the moment it is pushed, not when it is taken off. Otherwise two neighbours
// could both push it, and its triangles would be added twice.
void Effect9::queueCell(int x, int y, int z) {
  int& state = cellStates[x + kCells * (y + kCells * z)];
  if (state != untouched) return;
  // stackCount counts cells, while the array holds three ints for each of them.
  if (3 * stackCount + 3 > cellStack.getCount()) cellStack.grow(3);
  cellStack[3 * stackCount] = x;
  cellStack[3 * stackCount + 1] = y;
  cellStack[3 * stackCount + 2] = z;
  ++stackCount;
  state = queued;
}

void Effect9::pushNeighbours(int cubeIndex, int x, int y, int z) {
  const unsigned char crossed = faceTable[cubeIndex];
  for (int f = 0; f < 6; ++f) {
    if ((crossed & (1 << f)) == 0) continue;
    const int nx = x + kFaceSteps[f][0], ny = y + kFaceSteps[f][1], nz = z + kFaceSteps[f][2];
    // The outer faces of the grid lie on planes where the field is 0, so they are not crossed
    // while the iso level is positive. The test keeps the indices in range independently of that.
    if (nx < 0 || ny < 0 || nz < 0 || nx >= cells[0] || ny >= cells[1] || nz >= cells[2]) continue;
    queueCell(nx, ny, nz);
  }
}

// Walks from the ball's cell towards -z to the surface, then follows the
// surface through every cell it crosses. A walk that meets a polygonised
// cell stops: that surface was followed already.
void Effect9::followSurfaceFrom(const Metaball& ball) {
  int at[3];
  // Reads x, y and z as three consecutive floats, so Vector has to keep them adjacent and in this
  // order.
  const float* position = &ball.position.x;
  for (int a = 0; a < 3; ++a) {
    // Position 400 gives cell 15. A position of exactly 800 gives 30, one past the last cell, and
    // is brought back to 29.
    at[a] = static_cast<int>(position[a] / extent[a] * cells[a]);
    if (at[a] < 0) at[a] = 0;
    if (at[a] >= cells[a]) at[a] = cells[a] - 1;
  }
  int x = at[0], y = at[1], z = at[2];
  int cubeIndex = 255;
  // For a ball of strength 1 away from the boundary, the first cell is wholly inside: its corners
  // are at most 46 grid units away, where that ball alone gives about 18.7. The walk therefore has
  // to leave the ball first. It ends at z = 0 at the latest, where the lower corners hold 0.
  for (;;) {
    // A marked cell with no surface in it can only come from an earlier walk down the same column,
    // and that walk has already reached the surface below. Going on would add the triangles of the
    // surface cell twice.
    if (cellStates[x + kCells * (y + kCells * z)] == polygonised) return;
    cubeIndex = polygonizeCell(x, y, z);
    if (cubeIndex != 255 || z == 0) break;
    --z;
  }
  stackCount = 0;
  pushNeighbours(cubeIndex, x, y, z);
  while (stackCount > 0) {
    --stackCount;
    // The coordinates are copied out before pushNeighbours runs, because its first push overwrites
    // this slot.
    const int cx = cellStack[3 * stackCount], cy = cellStack[3 * stackCount + 1], cz = cellStack[3 * stackCount + 2];
    pushNeighbours(polygonizeCell(cx, cy, cz), cx, cy, cz);
  }
}

// Rebuilds everything from the balls' current positions. The field flags and cell states are
// cleared each time; the edge caches are not, since the stamp makes their old entries invalid.
void Effect9::polygonize() {
  vertexCount = 0;
  mesh->vertices.setCount(0);
  mesh->normals.setCount(0);
  mesh->colors.setCount(0);
  mesh->triangles.setCount(0);
  computedFlags.fill(0);
  cellStates.fill(untouched);
  // The samples must be complete before the first walk: computeField and surfaceNormal read them
  // and not the balls, so a ball moved later has no effect until the next call.
  ballCount = balls.getCount();
  samples.setCount(ballCount);
  for (int i = 0; i < ballCount; ++i) {
    const Metaball& ball = *balls[i];
    samples[i] = BallSample{ball.fieldPosition.x, ball.fieldPosition.y, ball.fieldPosition.z, ball.strength,
                            ball.color.r, ball.color.g, ball.color.b};
  }
  // Must come before the first vertex is made. Clearing part way through would lose the entries of
  // this surface and break the sharing between its cells.
  if (vertexStamp > kStampLimit) clearEdgeCaches();
  for (int i = 0; i < ballCount; ++i) followSurfaceFrom(*balls[i]);
  // Raised only after the last ball. Raising it between balls would hide vertices made earlier in
  // this same surface from the cells that share their edges.
  vertexStamp += vertexCount;
}

// ---------------------------------------------------------------------------
// The effect.

void Effect9::init() {
  setUpGrid();
  createBalls(10);
  cubeTexture = OnePictureCubeTexture::create(renderer, "TUNNEL");
  RefPtr<Image> bump = loadImage("BUMP", nullptr, -1, -1);
  // A missing picture (already reported) leaves a flat one-texel map.
  const int width = bump->getWidth() > 0 ? bump->getWidth() : 1;
  const int height = bump->getHeight() > 0 ? bump->getHeight() : 1;
  normalMap = renderer->createNormalMapTexture();
  normalMap->create(width, height, true, true, defaultTextureFormat);
  RefPtr<Image> top = normalMap->getImage(0);
  if (!top.isNull()) top->blit(*bump, 0, 0);
  // The smaller levels are derived from the top one, so the picture has to be copied in first.
  normalMap->generateMipLevelsFromTop();
  normalMap->finalize();
  // Leaves vertexCount above 0, without which render returns at once. It builds no display, so
  // remesh is set as well and the first drawing creates one.
  polygonize();
  remesh = true;
}

void Effect9::update(double dt) {
  // When advance returns false nothing moves and remesh stays as it was, so the existing mesh and
  // display go on being used.
  if (!advance(dt)) return;
  moveBalls();
  remesh = true;
  objectMatrix.setIdentity();
  const float t = static_cast<float>(time);
  Matrix aboutX, aboutY;
  aboutX.setRotationX(-t * 77.0f / 89.0f);
  aboutY.setRotationY(-t * 99.0f / 77.0f);
  // Set afresh before turning, because transformCoord changes the point in place and the rotations
  // would otherwise pile up. The angles come from the whole time, not from dt. The point stays 100
  // from the origin, and render uses only its direction.
  lightPoint.set(0.0f, 0.0f, 100.0f);
  lightPoint.transformCoord(aboutX * aboutY);
}

void Effect9::render(Renderable*, int passFlags) {
  if (!active || vertexCount == 0) return;
  if (passFlags != PassFlag::normal && passFlags != PassFlag::glow && passFlags != PassFlag::mirrored &&
      passFlags != PassFlag::secondMain) {
    return;
  }
  // From the light towards the effect's origin, in view space; reversed in
  // the glow pass.
  Matrix view = renderer->getCameraMatrix();
  view.invert();
  Vector origin = objectMatrix.getPosition();
  origin.transformCoord(view);
  Vector light = lightPoint;
  light.transformCoord(view);
  Vector direction = origin - light;
  direction.normalize();
  if (passFlags == PassFlag::glow) direction.scale(-1.0f);
  // Set again in every pass, as it depends on the camera and on the glow pass's reversal, and it
  // must be in place before the second layer is drawn.
  normalMap->setLightDirection(direction);

  renderer->setObjectTransform(objectMatrix, 0);
  // Only the first accepted pass after an update pays for the rebuild. Passes that were turned
  // away above leave remesh set for the next one.
  if (remesh) {
    polygonize();
    remesh = false;
    if (vertexCount == 0) return;
    mesh->createMeshDisplay(renderer, true);
  }
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setTexture(0, cubeTexture.get());
  mesh->renderMeshDisplay();

  // The second layer draws the same mesh over the first. With the add operation, source factor one
  // and destination factor source colour give map + surface * map: a map value of 0.5 over a
  // surface value of 0.4 gives 0.5 + 0.2 = 0.7, and a black map value gives black.
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendSourceColor);
  // The first layer has already written the depth of this same geometry.
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  renderer->setDeferredMode(0);
  renderer->setTexture(0, normalMap.get());
  mesh->renderMeshDisplay();

  // These settings outlast the call, so texture 0 is released, blending is turned off and depth
  // writing is turned on again for whatever is drawn next.
  renderer->setTexture(0, nullptr);
  renderer->setRenderState(RenderStateId::blendOperation, RenderStateValue::blendAdd);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
}
