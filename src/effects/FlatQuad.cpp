/*
 * Grows the mesh by one quad and writes the new entries through what the add calls return, then
 * gives the existing texture channels coordinates and faces to match.
 */
#include "effects/FlatQuad.h"

#include "scene/Mesh.h"

void FlatQuad::append(Mesh& mesh, const Vector (&corners)[4], const Color& colour, const TextureWindow& window) {
  Triangle* triangles = mesh.addTriangles(2, true);
  Vector* vertices = mesh.addVertices(4, true);
  mesh.addColors(1, true)->set(colour.r, colour.g, colour.b, colour.a);
  for (int k = 0; k < 4; ++k) vertices[k] = corners[k];
  // The two triangles share the diagonal from corner 0 to corner 2, so the corners must follow the
  // outline in order.
  triangles[0].setVertices(0, 1, 2).setColors(0, 0, 0).setMaterial(0).addOffsets(mesh);
  triangles[1].setVertices(2, 3, 0).setColors(0, 0, 0).setMaterial(0).addOffsets(mesh);
  // A mesh without texture channels skips the loop and gets a quad with colour alone.
  const int channels = static_cast<int>(mesh.textureCoordChannels.getCount());
  for (int channel = 0; channel < channels; ++channel) {
    TextureCoordChannel& coords = *mesh.getTextureCoordChannel(channel);
    coords.addCoords(4, true, 2);
    coords.getCoord(0).set(window.left, window.top, 0, 0);
    coords.getCoord(1).set(window.right, window.top, 0, 0);
    coords.getCoord(2).set(window.right, window.bottom, 0, 0);
    coords.getCoord(3).set(window.left, window.bottom, 0, 0);
    TextureFace* faces = mesh.getTextureFaceChannel(channel)->addFaces(2, true);
    faces[0].set(0, 1, 2).addOffset(mesh, channel);
    faces[1].set(2, 3, 0).addOffset(mesh, channel);
  }
}
