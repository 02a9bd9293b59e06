#pragma once
// The box layout shared by the textured boxes, the cloud of small cubes and
// the colliding boxes: eight corners, twelve triangles, each side showing
// the whole texture.
//
// Corner e: x + hx when bit 0 of e is set (else - hx), y - hy when bit 1 is
// set (bit 1 points down, else + hy), z + hz when bit 2 is set (else - hz).
// Corner normals point diagonally outward from the centre, so a box is
// shaded smoothly across its edges.
#include "foundation/Vector.h"

class Mesh;

class BoxLayout {
 public:
  static constexpr int kCorners = 8;
  static constexpr int kTriangles = 12;
  static constexpr int kTextureCoords = 4;
  // The corners of each triangle, two a side: z = -hz, x = +hx, y = +hy,
  // y = -hy, z = +hz, x = -hx.
  static constexpr int kTriangleCorners[kTriangles][3] = {{0, 1, 3}, {3, 2, 0}, {1, 5, 7}, {7, 3, 1},
                                                          {4, 5, 1}, {1, 0, 4}, {2, 3, 7}, {7, 6, 2},
                                                          {6, 7, 5}, {5, 4, 6}, {6, 4, 0}, {0, 2, 6}};

  // Corner e of the box at `centre` with half extents `half` (per axis).
  static Vector corner(int e, const Vector& centre, const Vector& half);

  // Appends one box through the mesh's append offsets: 8 vertices and
  // normals, 12 triangles (normal indices = vertex indices, colour index 0,
  // material 0), and on texture channel 0 four coordinates (0,0) (1,0) (1,1)
  // (0,1) and 12 faces. The mesh needs channel 0 and colour 0.
  static void append(Mesh& mesh, const Vector& centre, const Vector& half);

  // Writes the eight corner positions to corners[0..7].
  static void writeCorners(Vector* corners, const Vector& centre, const Vector& half);
};
