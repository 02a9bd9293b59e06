/*
 * Derives box corners from the bits of their index, then either writes the bare positions or
 * appends a whole textured box to a mesh. Both ways go through `corner`, so positions from
 * `writeCorners` have the same order as the vertices that `append` lays down.
 */
#include "effects/BoxLayout.h"

#include "scene/Mesh.h"

// With centre (0, 0, 0) and half (1, 2, 3), corner 5 has bits 0 and 2 set and gives (1, 2, 3);
// corner 2 gives (-1, -2, -3).
Vector BoxLayout::corner(int e, const Vector& centre, const Vector& half) {
  return Vector((e & 1) != 0 ? centre.x + half.x : centre.x - half.x,
                (e & 2) != 0 ? centre.y - half.y : centre.y + half.y,
                (e & 4) != 0 ? centre.z + half.z : centre.z - half.z);
}

void BoxLayout::writeCorners(Vector* corners, const Vector& centre, const Vector& half) {
  for (int e = 0; e < kCorners; ++e) corners[e] = corner(e, centre, half);
}

void BoxLayout::append(Mesh& mesh, const Vector& centre, const Vector& half) {
  mesh.addVertices(kCorners, true);
  mesh.addNormals(kCorners, true);
  for (int e = 0; e < kCorners; ++e) {
    Vector position = corner(e, centre, half);
    mesh.getVertex(e) = position;
    Vector normal = position - centre;
    normal.normalize();
    mesh.getNormal(e) = normal;
  }

  // Four coordinates serve all six sides, because faces index them separately from the vertices.
  TextureCoordChannel* coords = mesh.getTextureCoordChannel(0);
  coords->addCoords(kTextureCoords, true, 2);
  coords->getCoord(0).set(0.0f, 0.0f, 0.0f, 0.0f);
  coords->getCoord(1).set(1.0f, 0.0f, 0.0f, 0.0f);
  coords->getCoord(2).set(1.0f, 1.0f, 0.0f, 0.0f);
  coords->getCoord(3).set(0.0f, 1.0f, 0.0f, 0.0f);

  mesh.addTriangles(kTriangles, true);
  TextureFaceChannel* faces = mesh.getTextureFaceChannel(0);
  faces->addFaces(kTriangles, true);
  for (int t = 0; t < kTriangles; ++t) {
    Triangle& triangle = mesh.getTriangle(t);
    triangle.setVertices(kTriangleCorners[t][0], kTriangleCorners[t][1], kTriangleCorners[t][2]).setNormalsFromVertices().setColors(0, 0, 0);
    triangle.setMaterial(0);
    // The indices set above are local to this box; the offsets move them on to the entries just
    // appended.
    triangle.addOffsets(mesh);
    // The first triangle of a side takes coordinates 0 1 2, the second 2 3 0.
    TextureFace& face = (t % 2 == 0) ? faces->getFace(t).set(0, 1, 2) : faces->getFace(t).set(2, 3, 0);
    face.addOffset(mesh, 0);
  }
}
