#pragma once
// FlatQuad: the one-quad surfaces of the mirror floor, the reflective plane
// and the cloud ceiling. Appends four corners, one colour, triangles
// (0, 1, 2) and (2, 3, 0) of material 0 in that colour, and on every texture
// channel of the mesh the coordinates (0, 0), (1, 0), (1, 1), (0, 1) with
// the same two faces: the picture spans the quad once. The mesh has its
// materials and channels already.
#include "foundation/Color.h"
#include "foundation/Vector.h"

class Mesh;

class FlatQuad {
 public:
  static void append(Mesh& mesh, const Vector (&corners)[4], const Color& colour);
};
