/*
 * Keeps a grid of points as chains and copies it into a mesh for drawing. init checks the counts,
 * lays the chains out flat and builds triangles, texture coordinates and display; afterwards only
 * vertices and normals change. update runs step, which works on the chains alone, and render
 * carries their points into the mesh. Each step reads the anchors afresh, so setAnchors takes
 * effect at the next one.
 */
#include "effects/Effect26.h"

#include <cmath>

#include "effects/ChainFollowing.h"
#include "foundation/Diagnostics.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

bool Effect26::init(const String& textureName, int rowTotal, int pointTotal, float rowGap, float pointGap,
                    float follow, float wind, float textureVStart, float textureVEnd) {
  time = 0.0;
  // Both counts less one are divisors further on, and step writes points 0 and 1 of each row. A
  // refusal returns before any field but time is changed.
  if (rowTotal < 2 || pointTotal < 2) {
    trace("Effect26::init - a cloth needs at least 2 rows of at least 2 points");
    return false;
  }
  rowCount = rowTotal;
  pointsPerRow = pointTotal;
  rowSpacing = rowGap;
  pointSpacing = pointGap;
  followFactor = follow;
  windAmplitude = wind;
  vStart = textureVStart;
  vEnd = textureVEnd;
  layOut();
  texture = rmTexture.getTexture(textureName);
  buildMesh();
  return true;
}

void Effect26::layOut() {
  const float m = static_cast<float>(rowCount);
  rows.setCount(rowCount);
  for (int r = 0; r < rowCount; ++r) {
    // Spreads the rows evenly about x = 0: 5 rows with a spacing of 6 run from -15 to 15, 7.5
    // apart.
    const float x = -m * rowSpacing / 2.0f + (m * rowSpacing) * static_cast<float>(r) / (m - 1.0f);
    rows[r].points.setCount(pointsPerRow);
    for (int k = 0; k < pointsPerRow; ++k) rows[r].points[k].set(x, static_cast<float>(k) * pointSpacing, 0.0f);
  }
}

// Vertex of chain j, point i: j + i * m.
void Effect26::buildMesh() {
  const int m = rowCount;
  const int n = pointsPerRow;
  mesh = new Mesh;
  mesh->setMaterialCount(1);
  mesh->getMaterial(0).twoSided = true;
  mesh->setTextureChannelCount(1);
  mesh->addColors(1, false)->set(1.0f, 1.0f, 1.0f, 1.0f);
  mesh->addVertices(m * n, false);
  mesh->addNormals(m * n, false);
  const int triangleCount = 2 * (m - 1) * (n - 1);
  Triangle* triangles = mesh->addTriangles(triangleCount, false);
  TextureFace* faces = mesh->getTextureFaceChannel(0)->addFaces(triangleCount, false);
  for (int i = 0; i < n - 1; ++i) {
    for (int j = 0; j < m - 1; ++j) {
      // With 5 rows, j = 1 and i = 2 give a = 11, b = 17 and t = 18, so the cell's triangles are
      // 11, 12, 17 and 17, 16, 11. Texture coordinates are numbered like the vertices, so the
      // faces reuse these indices.
      const int a = j + i * m;
      const int b = a + m + 1;
      const int t = 2 * (j + i * (m - 1));
      triangles[t].setVertices(a, a + 1, b).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
      triangles[t + 1].setVertices(b, a + m, a).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
      faces[t].set(a, a + 1, b);
      faces[t + 1].set(b, a + m, a);
    }
  }
  TextureCoordChannel* coords = mesh->getTextureCoordChannel(0);
  coords->addCoords(m * n, false, 2);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) {
      const float u = static_cast<float>(i) / static_cast<float>(n - 1);
      const float v = vStart + static_cast<float>(j) / static_cast<float>(m - 1) * (vEnd - vStart);
      coords->getCoord(j + i * m).set(u, v, 0.0f, 0.0f);
    }
  }
  copyPointsToVertices();
  mesh->createMeshDisplay(renderer, true);
}

void Effect26::copyPointsToVertices() {
  for (int i = 0; i < pointsPerRow; ++i) {
    for (int j = 0; j < rowCount; ++j) mesh->vertices[j + i * rowCount] = rows[j].points[i];
  }
  mesh->calculateVertexNormals();
}

void Effect26::step() {
  const float t = static_cast<float>(time);
  const float m = static_cast<float>(rowCount);
  const float n = static_cast<float>(pointsPerRow);
  const float f = windAmplitude;
  for (int r = 0; r < rowCount; ++r) {
    Vector pin = anchorB - anchorA;
    // The first row gets 0 and the last gets 1, so the end rows are pinned on the anchors
    // themselves.
    pin.scale(static_cast<float>(r) / (m - 1.0f));
    pin += anchorA;
    rows[r].points[0] = pin;
    // Point 1 goes on the pin too; the wind below shifts the two with different phases before the
    // pull.
    rows[r].points[1] = pin;
  }
  // The wind moves the pinned points as well, so it has to follow the pinning, which would
  // overwrite it. x and y shift by at most 0.3 * windAmplitude, or 1.5 units at an amplitude of 5.
  for (int k = 0; k < pointsPerRow; ++k) {
    const float fk = static_cast<float>(k) / n;
    for (int r = 0; r < rowCount; ++r) {
      const float fr = static_cast<float>(r) / m;
      const float x = f * std::sin(std::sin(4.33f * t + 3.3f * fr + 2.1f * fk) + 4.0f * t + 2.2f * fr + 3.0f * fk);
      const float y = f * std::sin(std::sin(2.33f * t + 2.57f * fr + 3.07f * fk) + 5.0f * t + 1.3f * fr + 1.5f * fk);
      const float z = std::sin(f * std::sin(1.74f * t + 1.89f * fr + 1.3f * fk) + 3.33f * t + 2.55f * fr + 1.7f * fk);
      rows[r].points[k] += Vector(0.3f * x, 0.3f * y, 0.3f * z);
    }
  }
  for (int r = 0; r < rowCount; ++r) {
    ChainFollowing::pull(rows[r].points.at(0), pointsPerRow, pointSpacing, followFactor);
  }
  redraw = true;
}

void Effect26::update(double dt) {
  // advance comes first, so it is called even for a cloth that was never built.
  if (!advance(dt) || !isBuilt()) return;
  step();
}

void Effect26::render(Renderable*, int passFlags) {
  if (!active || !isBuilt() || !drawsInMainPasses(passFlags)) return;
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setObjectTransform(Matrix(), 0);
  renderer->setTexture(0, texture.get());
  if (redraw) {
    copyPointsToVertices();
    mesh->updateDisplay(true, false, false, true);
  }
  mesh->renderMeshDisplay();
}
