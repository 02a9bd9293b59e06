/*
 * Builds the side of a cylinder as a grid of rings and segments, and slides it along z when drawn.
 * `init` must come first, as it creates the mesh and fills it. In each frame `update` advances the
 * time, `setSpeed` turns that time into travel, and `render` reads the travel through `getShift`.
 * The build methods only mark the display as dirty; the next `render` that passes its guard
 * creates it.
 */
#include "effects/Effect10.h"

#include "effects/BlendedDrawing.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {
constexpr float kBrightness = 0.3f;
}

Effect10::Effect10(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect10::init() {
  time = 0.0;
  radius = 400.0f;
  rings = 1;
  segments = 15;
  length = 10000.0f;
  uRepeat = 10.0f;
  vRepeat = 9.0f;
  mesh = RefPtr<Mesh>(new Mesh);
  mesh->setMaterialCount(1);  // two-sided, no texture names: stage 0 as bound here
  mesh->setTextureChannelCount(1);
  mesh->setColorCount(1)->set(kBrightness, kBrightness, kBrightness, 1.0f);
  mesh->setVertexCount((rings + 1) * segments);
  // Each ring has 15 vertices but 16 coordinates: where the cylinder closes, the same vertex needs
  // u = 0 for the first segment and u = 10 for the last.
  mesh->getTextureCoordChannel(0)->setCoordCount((rings + 1) * (segments + 1), 2);
  buildTriangles();
  buildVertices();
  buildTexCoords();
  texture = rmTexture.getTexture("TUNNEL2");
}

void Effect10::buildTriangles() {
  const int count = rings * segments * 2;
  Triangle* triangles = mesh->setTriangleCount(count);
  TextureFace* faces = mesh->getTextureFaceChannel(0)->setFaceCount(count);
  // Vertices wrap round the ring while coordinates run on to the extra column: for segment 15 of
  // ring 0, `vertex` gives 0 and `coord` gives 15.
  auto vertex = [&](int ring, int segment) { return segment % segments + ring % (rings + 1) * segments; };
  auto coord = [&](int ring, int column) { return column % (segments + 1) + ring % (rings + 1) * (segments + 1); };
  for (int j = 0; j < rings; ++j) {
    for (int i = 0; i < segments; ++i) {
      // Two triangles fill each cell, so cell i of ring j owns entries t and t + 1; the last cell
      // owns 28 and 29.
      const int t = 2 * (j * segments + i);
      triangles[t].setVertices(vertex(j, i), vertex(j, i + 1), vertex(j + 1, i + 1));
      faces[t].set(coord(j, i), coord(j, i + 1), coord(j + 1, i + 1));
      triangles[t + 1].setVertices(vertex(j + 1, i + 1), vertex(j + 1, i), vertex(j, i));
      faces[t + 1].set(coord(j + 1, i + 1), coord(j + 1, i), coord(j, i));
      for (int k = 0; k < 2; ++k) triangles[t + k].setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
    }
  }
}

void Effect10::buildVertices() {
  for (int i = 0; i <= rings; ++i) {
    for (int j = 0; j < segments; ++j) {
      const float a = kTwoPi * static_cast<float>(j) / static_cast<float>(segments);
      // Segment 0 lies at (0, 400) and each next one is 24 degrees on. The two rings lie at z =
      // -5000 and 5000, centring the cylinder on its origin.
      mesh->vertices[i * segments + j].set(radius * fastSin(a), radius * fastCos(a),
                                           static_cast<float>(i) * length / static_cast<float>(rings) - length / 2.0f);
    }
  }
  displayDirty = true;
}

void Effect10::buildTexCoords() {
  TextureCoordChannel* coords = mesh->getTextureCoordChannel(0);
  for (int i = 0; i <= rings; ++i) {
    for (int j = 0; j <= segments; ++j) {
      coords->coords[i * (segments + 1) + j].set(static_cast<float>(j) / static_cast<float>(segments) * uRepeat,
                                                 static_cast<float>(i) / static_cast<float>(rings) * vRepeat, 0.0f,
                                                 0.0f);
    }
  }
  displayDirty = true;
}

// One repeat is 10000 / 9, about 1111 units long. A travel of 2.25 keeps only its fraction, 0.25,
// and gives a shift of about 278.
float Effect10::getShift() const { return (length / vRepeat) * positiveModulo(travel, 1.0f); }

void Effect10::render(Renderable*, int passFlags) {
  if (!active || !drawsInPass(passFlags)) return;
  BlendedDrawing additive(renderer, BlendedDrawing::additive);
  // The shift goes into a copy, so it does not pile up in the owner's matrix from frame to frame.
  Matrix placed = objectMatrix;
  placed.setPosition(placed.getPosition() + Vector(0.0f, 0.0f, getShift()));
  renderer->setObjectTransform(placed, 0);
  renderer->setTexture(0, texture.get());
  renderer->setTextureState(0, TextureStateId::addressU, TextureStateValue::addressWrap);
  renderer->setTextureState(0, TextureStateId::addressV, TextureStateValue::addressWrap);
  if (displayDirty) {
    displayDirty = false;
    mesh->createMeshDisplay(renderer, false);
  }
  mesh->renderMeshDisplay();
}
