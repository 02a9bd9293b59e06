#pragma once
// FlatQuad: one textured quad appended to a mesh, as the flat surfaces (the
// mirror floor, the reflective plane, the cloud ceiling) and the quads of
// the picture cards, the font's glyphs, the spots and the dotted
// rings are built. Appends four corners, one colour, triangles (0, 1, 2)
// and (2, 3, 0) of material 0 in that colour, and on every texture channel
// of the mesh the window's coordinates, (left, top), (right, top), (right,
// bottom), (left, bottom), with the same two faces: by default the picture
// spans the quad once. Local indices go through the mesh's append offsets,
// so a mesh can hold many quads. The mesh has its materials and channels
// already.
#include "foundation/Color.h"
#include "foundation/Vector.h"

class Mesh;

class FlatQuad {
 public:
  struct TextureWindow {
    float left;
    float top;
    float right;
    float bottom;
  };
  static constexpr TextureWindow kWholePicture{0.0f, 0.0f, 1.0f, 1.0f};

  static void append(Mesh& mesh, const Vector (&corners)[4], const Color& colour,
                     const TextureWindow& window = kWholePicture);
};
