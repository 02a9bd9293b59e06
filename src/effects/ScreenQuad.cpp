/*
 * Builds one mesh of independent four-vertex quads and rewrites them in place. The triangle and
 * texture face indices are laid down once in create, while corners, texture windows and colours go
 * through the same setters that drawers call later. A setter changes only the mesh, so its effect
 * reaches the display with the next update.
 */
#include "effects/ScreenQuad.h"

RefPtr<Mesh> ScreenQuad::create(Renderer* renderer, int count) {
  RefPtr<Mesh> quads(new Mesh);
  quads->setMaterialCount(1);
  quads->setTextureChannelCount(1);
  quads->setVertexCount(4 * count);
  quads->setColorCount(count);
  Triangle* triangles = quads->setTriangleCount(2 * count);
  TextureFace* faces = quads->getTextureFaceChannel(0)->setFaceCount(2 * count);
  quads->getTextureCoordChannel(0)->setCoordCount(4 * count, 2);
  for (int k = 0; k < count; ++k) {
    // Quads share no vertices, so each can move alone: quad 2 owns vertices 8 to 11 and triangles
    // 4 and 5, (8, 9, 10) and (10, 11, 8), both on colour 2.
    const int v = 4 * k;
    triangles[2 * k].setVertices(v, v + 1, v + 2).setColors(k, k, k).setMaterial(0);
    triangles[2 * k + 1].setVertices(v + 2, v + 3, v).setColors(k, k, k).setMaterial(0);
    faces[2 * k].set(v, v + 1, v + 2);
    faces[2 * k + 1].set(v + 2, v + 3, v);
    setCorners(*quads, -0.5f, 0.5f, 0.5f, -0.5f, k);
    setTextureWindow(*quads, 0.0f, 0.0f, 1.0f, 1.0f, k);
    setColor(*quads, Color(1.0f, 1.0f, 1.0f, 1.0f), k);
  }
  // Built after the loop, so the display starts out with the default corners, windows and white.
  quads->createMeshDisplay(renderer, true);
  return quads;
}

void ScreenQuad::setCorners(Mesh& quads, float left, float top, float right, float bottom, int quad) {
  const int v = 4 * quad;
  quads.getVertex(v).set(left, top, 0.0f);
  quads.getVertex(v + 1).set(right, top, 0.0f);
  quads.getVertex(v + 2).set(right, bottom, 0.0f);
  quads.getVertex(v + 3).set(left, bottom, 0.0f);
}

void ScreenQuad::setTextureWindow(Mesh& quads, float left, float top, float right, float bottom, int quad) {
  TextureCoordChannel* coords = quads.getTextureCoordChannel(0);
  const int v = 4 * quad;
  coords->getCoord(v).set(left, top, 0.0f, 0.0f);
  coords->getCoord(v + 1).set(right, top, 0.0f, 0.0f);
  coords->getCoord(v + 2).set(right, bottom, 0.0f, 0.0f);
  coords->getCoord(v + 3).set(left, bottom, 0.0f, 0.0f);
}

void ScreenQuad::setColor(Mesh& quads, const Color& color, int quad) { quads.getColor(quad).copyFrom(color); }

void ScreenQuad::update(Mesh& quads) { quads.updateDisplay(false, true, true, true); }
