#include "effects/ScreenQuad.h"

RefPtr<Mesh> ScreenQuad::create(Renderer* renderer, int textureChannels) {
  RefPtr<Mesh> quad(new Mesh);
  quad->setMaterialCount(1);
  quad->setTextureChannelCount(textureChannels);
  quad->setVertexCount(4);
  quad->setColorCount(1);
  Triangle* triangles = quad->setTriangleCount(2);
  triangles[0].setVertices(0, 1, 2).setColors(0, 0, 0).setMaterial(0);
  triangles[1].setVertices(2, 3, 0).setColors(0, 0, 0).setMaterial(0);
  for (int channel = 0; channel < textureChannels; ++channel) {
    TextureFace* faces = quad->getTextureFaceChannel(channel)->setFaceCount(2);
    faces[0].set(0, 1, 2);
    faces[1].set(2, 3, 0);
    quad->getTextureCoordChannel(channel)->setCoordCount(4, 2);
    setTextureWindow(*quad, 0.0f, 0.0f, 1.0f, 1.0f, channel);
  }
  setCorners(*quad, -0.5f, 0.5f, 0.5f, -0.5f);
  setColor(*quad, Color(1.0f, 1.0f, 1.0f, 1.0f));
  quad->createMeshDisplay(renderer, true);
  return quad;
}

void ScreenQuad::setCorners(Mesh& quad, float left, float top, float right, float bottom) {
  quad.getVertex(0).set(left, top, 0.0f);
  quad.getVertex(1).set(right, top, 0.0f);
  quad.getVertex(2).set(right, bottom, 0.0f);
  quad.getVertex(3).set(left, bottom, 0.0f);
}

void ScreenQuad::setTextureWindow(Mesh& quad, float left, float top, float right, float bottom, int channel) {
  TextureCoordChannel* coords = quad.getTextureCoordChannel(channel);
  coords->getCoord(0).set(left, top, 0.0f, 0.0f);
  coords->getCoord(1).set(right, top, 0.0f, 0.0f);
  coords->getCoord(2).set(right, bottom, 0.0f, 0.0f);
  coords->getCoord(3).set(left, bottom, 0.0f, 0.0f);
}

void ScreenQuad::setColor(Mesh& quad, const Color& color) { quad.getColor(0).copyFrom(color); }

void ScreenQuad::update(Mesh& quad) { quad.updateDisplay(false, true, true, true); }
