/*
 * Looks up a face's row in a table built on the first call; the row order is the program's face
 * numbering, and callers must pass 0-5, as the index is unchecked.
 */
#include "rendering/CubeFaces.h"

const CubeFace& cubeFace(int face) {
  static const CubeFace faces[cubeFaceCount] = {
      {D3DCUBEMAP_FACE_NEGATIVE_X, Vector(-1, 0, 0), Vector(0, 1, 0), "_LF"},
      {D3DCUBEMAP_FACE_POSITIVE_X, Vector(1, 0, 0), Vector(0, 1, 0), "_RT"},
      {D3DCUBEMAP_FACE_NEGATIVE_Y, Vector(0, -1, 0), Vector(0, 0, 1), "_TP"},
      {D3DCUBEMAP_FACE_POSITIVE_Y, Vector(0, 1, 0), Vector(0, 0, -1), "_BM"},
      {D3DCUBEMAP_FACE_NEGATIVE_Z, Vector(0, 0, -1), Vector(0, 1, 0), "_FR"},
      {D3DCUBEMAP_FACE_POSITIVE_Z, Vector(0, 0, 1), Vector(0, 1, 0), "_BA"},
  };
  return faces[face];
}
