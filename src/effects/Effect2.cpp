/*
 * Builds a flat grid once and then animates nothing but its texture coordinates. init must come
 * first, since the tint, the visibility test and the wobble all read or write the mesh. update
 * advances the time and has wobble recompute the coordinates, and displayDirty carries word of a
 * changed tint or changed coordinates to the drawing in render.
 */
#include "effects/Effect2.h"

#include "effects/FullScreenDrawing.h"
#include "foundation/MathFunctions.h"
#include "scene/RM_Texture.h"

namespace {
constexpr float kDarkest = 0.02f;
}

Effect2::Effect2(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect2::init(const String& textureName) {
  columns = rows = 60;
  halfWidth = halfHeight = 0.5f;
  textureSpan = 0.3f;
  depth = 50.0f;
  time = 0.0;
  const int across = columns + 1;
  mesh = RefPtr<Mesh>(new Mesh);
  mesh->setMaterialCount(1);
  mesh->setTextureChannelCount(1);
  Triangle* triangles = mesh->addTriangles(2 * columns * rows, false);
  Vector* vertices = mesh->addVertices(across * (rows + 1), false);
  mesh->addColors(1, false)->set(0.3f, 0.4f, 1.0f, 1.0f);
  TextureFace* faces = mesh->getTextureFaceChannel(0)->addFaces(2 * columns * rows, false);
  TextureCoordChannel* coords = mesh->getTextureCoordChannel(0);
  coords->addCoords(across * (rows + 1), false, 2);

  for (int i = 0; i <= rows; ++i) {
    for (int j = 0; j <= columns; ++j) {
      // u and v run from 0 to 1 from the top left corner. Column 30 of row 0 has u = 0.5 and v =
      // 0, hence position (0, 0.5) and texture coordinate (0.15, 0).
      const float u = static_cast<float>(j) / static_cast<float>(columns);
      const float v = static_cast<float>(i) / static_cast<float>(rows);
      vertices[i * across + j].set(2.0f * halfWidth * u - halfWidth, halfHeight - 2.0f * halfHeight * v, depth);
      coords->coords[i * across + j].set(textureSpan * u, textureSpan * v, 0.0f, 0.0f);
    }
  }
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      // Vertices and texture coordinates share one numbering, row by row with 61 to a row, so the
      // same indices serve both. Cell 0 becomes the triangles (0, 1, 62) and (62, 61, 0), which
      // share the diagonal from 0 to 62.
      const int v = i * across + j;
      const int t = 2 * (i * columns + j);
      triangles[t].setVertices(v, v + 1, v + across + 1);
      triangles[t + 1].setVertices(v + across + 1, v + across, v);
      faces[t].set(v, v + 1, v + across + 1);
      faces[t + 1].set(v + across + 1, v + across, v);
      for (int k = 0; k < 2; ++k) {
        triangles[t + k].setMaterial(0).setColors(0, 0, 0).addOffsets(*mesh);
        faces[t + k].addOffset(*mesh, 0);
      }
    }
  }
  texture = rmTexture.getTexture(textureName);
  mesh->createMeshDisplay(renderer, true);
  displayDirty = true;
}

void Effect2::setColor(const Color& tint) {
  mesh->getColor(0) = tint;
  displayDirty = true;
}

// One channel at the threshold is enough to keep the layer visible; alpha does not count.
bool Effect2::isVisible() const {
  const Color& tint = mesh->colors[0];
  return tint.r >= kDarkest || tint.g >= kDarkest || tint.b >= kDarkest;
}

void Effect2::update(double dt) {
  // The time advances even while the tint is too dark, so a layer that is lit again continues at
  // the current time and not where its coordinates froze.
  if (!advance(dt)) return;
  wobble(fastSin(static_cast<float>(time)));
}

// Each coordinate is computed afresh from its column and row, so no error builds up over the
// frames. The sums u and v of two waves lie between -2 and 2, which shifts a coordinate by at most
// 2 * a; with a = 0 the plain grid returns.
void Effect2::wobble(float a) {
  if (!isVisible()) return;
  const float c = static_cast<float>(time) / 5.0f;
  const int across = columns + 1;
  TextureCoordChannel* coords = mesh->getTextureCoordChannel(0);
  for (int i = 0; i <= rows; ++i) {
    for (int j = 0; j <= columns; ++j) {
      const float h = static_cast<float>(j) / 20.0f;
      const float l = static_cast<float>(i) / 20.0f;
      const float p = 3 * h + 5 * l + 2 * c;
      const float q = 7 * h + 2 * l + 3 * c;
      const float u = fastSin(fastSin(4 * h + 7 * l + 9 * c) + p) + fastSin(fastSin(7 * h + 5 * l + 8 * c) + q);
      const float v = fastCos(fastCos(7 * h + 5 * l + 6 * c) + p) + fastCos(fastCos(9 * h + 3 * l + 9 * c) + q);
      coords->coords[i * across + j].set(textureSpan * static_cast<float>(j) / static_cast<float>(columns) + a * u,
                                         textureSpan * static_cast<float>(i) / static_cast<float>(rows) + a * v, 0.0f,
                                         0.0f);
    }
  }
  displayDirty = true;
}

void Effect2::render(Renderable*, int passFlags) {
  if (!active || !isVisible() || !drawsInMainPasses(passFlags)) return;
  FullScreenDrawing::drawAdded(renderer, *mesh, texture.get(), displayDirty);
}
