/*
 * Builds a flat grid at one depth, its vertices stored row by row from the top left and shared by
 * neighbouring cells. Colours, normals and texture coordinates use the same numbering as the
 * vertices, so one set of corner indices serves them all. Columns and rows must both be at least
 * 1, since each divides a grid position.
 */
#include "effects/ScreenGrid.h"

RefPtr<Mesh> ScreenGrid::build(const Shape& shape) {
  const int across = shape.columns + 1;
  const int vertexCount = across * (shape.rows + 1);
  const int triangleCount = 2 * shape.columns * shape.rows;
  RefPtr<Mesh> mesh(new Mesh);
  mesh->setMaterialCount(1);
  mesh->setTextureChannelCount(shape.textureChannels);
  Vector* vertices = mesh->setVertexCount(vertexCount);
  Color* colors = mesh->setColorCount(vertexCount);
  Vector* normals = shape.normals ? mesh->setNormalCount(vertexCount) : nullptr;
  for (int r = 0; r <= shape.rows; ++r) {
    for (int c = 0; c <= shape.columns; ++c) {
      const int v = r * across + c;
      const float u = static_cast<float>(c) / static_cast<float>(shape.columns);
      const float w = static_cast<float>(r) / static_cast<float>(shape.rows);
      // Row 0 is the top edge: with halfHeight 0.5, w = 0 gives y = 0.5 and w = 1 gives -0.5.
      vertices[v].set(2.0f * shape.halfWidth * u - shape.halfWidth, shape.halfHeight - 2.0f * shape.halfHeight * w,
                      shape.depth);
      colors[v].set(0.0f, 0.0f, 0.0f, 1.0f);
      if (normals != nullptr) normals[v].set(0.0f, 0.0f, -1.0f);
    }
  }
  Triangle* triangles = mesh->setTriangleCount(triangleCount);
  for (int r = 0; r < shape.rows; ++r) {
    for (int c = 0; c < shape.columns; ++c) {
      const int v = r * across + c;
      const int t = 2 * (r * shape.columns + c);
      // The cell's two triangles share the diagonal from v. With 2 columns and 1 row, across is 3,
      // and the right cell (v = 1) gets (1, 2, 5) and (5, 4, 1) as triangles 2 and 3.
      triangles[t].setVertices(v, v + 1, v + across + 1);
      triangles[t + 1].setVertices(v + across + 1, v + across, v);
      for (int k = 0; k < 2; ++k) {
        triangles[t + k].setMaterial(0).setColorsFromVertices();
        if (normals != nullptr) triangles[t + k].setNormalsFromVertices();
      }
    }
  }
  for (int channel = 0; channel < shape.textureChannels; ++channel) {
    TextureFace* faces = mesh->getTextureFaceChannel(channel)->setFaceCount(triangleCount);
    for (int t = 0; t < triangleCount; ++t) {
      faces[t].set(triangles[t].vertex[0], triangles[t].vertex[1], triangles[t].vertex[2]);
    }
    TextureCoord* coords = mesh->getTextureCoordChannel(channel)->setCoordCount(vertexCount, 2);
    for (int r = 0; r <= shape.rows; ++r) {
      for (int c = 0; c <= shape.columns; ++c) {
        // The scale is the coordinate reached at the far edge: with 4 columns and uvScale 2,
        // column 1 gets 0.5 and column 4 gets 2.
        coords[r * across + c].set(static_cast<float>(c) / static_cast<float>(shape.columns) * shape.uvScale,
                                   static_cast<float>(r) / static_cast<float>(shape.rows) * shape.uvScale, 0.0f, 0.0f);
      }
    }
  }
  return mesh;
}
