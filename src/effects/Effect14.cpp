/*
 * Draws a 70 x 70 grid of moving plasma hills that follows the camera and fades to black with
 * distance. The constructor fills the sine, tangent and colour tables; init builds the mesh and
 * its display. update only marks the heights as stale, and render does the work when it next
 * draws: computeHeights samples the tables at the current time and camera, applyHeights turns the
 * result into vertices, colours and normals, and the display is refreshed before drawing.
 */
#include "effects/Effect14.h"

#include <algorithm>
#include <cmath>

#include "effects/OnePictureCubeTexture.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

Effect14::Effect14(Renderer* effectRenderer)
    : Effect(effectRenderer), sineTable(new int[kTableSize]), tanTable(new int[kTableSize]) {
  colourRamp.setCount(kTableSize);
  for (int i = 0; i < kTableSize; ++i) {
    // Values run from 1 to 4095, so that plasmaHeight can use them directly as indices; the
    // tangent table must therefore hold at least 4096 entries.
    sineTable[i] = static_cast<int>(fastSin(static_cast<float>(i) * kTwoPi / kTableSize) * 2047.0f) + 2048;
    // The angle stops short of pi / 2.15, about 1.46, and so below pi / 2, where the tangent has
    // no bound; the largest entry is near 36000.
    const float b = static_cast<float>(i) * (0.5f * kTwoPi) / 2.15f / kTableSize;
    tanTable[i] = static_cast<int>(fastSin(b) / fastCos(b) * 800.0f * 5.0f);
    const float f = static_cast<float>(i) / kTableSize;
    colourRamp[i].set(std::min(0.3f * f, 1.0f), std::min(0.8f * f, 1.0f), std::min(f, 1.0f), 1.0f);
  }
}

void Effect14::init(const Vector& offset) {
  position = offset;
  halfSizeX = halfSizeZ = 2500.0f;
  columns = rows = 70;
  time = 0.0;
  vertsX = columns + 1;
  vertsZ = rows + 1;
  heights.setCount(vertsX * vertsZ);
  heights.fill(0.0f);

  mesh = new Mesh;
  mesh->setMaterialCount(1);
  mesh->getMaterial(0).twoSided = true;
  Triangle* triangles = mesh->addTriangles(2 * columns * rows, false);
  mesh->addVertices(vertsX * vertsZ, false);
  mesh->addNormals(vertsX * vertsZ, false);
  mesh->addColors(vertsX * vertsZ, false);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      // The cell's first corner in this row and in the next: with 71 vertices a row, cell 0 gets
      // triangles 0, 1, 72 and 72, 71, 0.
      const int a = vertsX * i + j;
      const int b = vertsX * (i + 1) + j;
      Triangle* pair = triangles + 2 * (columns * i + j);
      pair[0].setVertices(a, a + 1, b + 1).setNormalsFromVertices().setColorsFromVertices().setMaterial(0);
      pair[1].setVertices(b + 1, b, a).setNormalsFromVertices().setColorsFromVertices().setMaterial(0);
    }
  }
  environment = OnePictureCubeTexture::create(renderer, "FARBVERL2");
  heightsDirty = true;
  // The heights are still 0 here; this gives the display a flat mesh to start from, and the flag
  // set above makes the first drawing compute real ones.
  applyHeights();
  mesh->createMeshDisplay(renderer, true);
}

void Effect14::computeHeights() {
  phase = static_cast<int>(time * 128.0);
  phase3 = 3 * phase;
  phase5 = 5 * phase;
  phase7 = 7 * phase;
  phase11 = 11 * phase;
  const Vector camera = renderer->getCameraMatrix().getPosition();
  // The camera offset moves the pattern against the grid that render carries along with the
  // camera, so the hills stay nearly in place in the world; 500 units add 0.1.
  const float ou = camera.x / (2.0f * halfSizeX);
  const float ov = camera.z / (2.0f * halfSizeZ);
  for (int i = 0; i < vertsZ; ++i) {
    for (int j = 0; j < vertsX; ++j) {
      heights[vertsX * i + j] = plasmaHeight(static_cast<float>(j) / static_cast<float>(vertsX) + ou,
                                             static_cast<float>(i) / static_cast<float>(vertsZ) + ov);
    }
  }
}

float Effect14::plasmaHeight(float u, float v) const {
  const int a = static_cast<int>(u * 1303.7972f);
  const int b = static_cast<int>(v * 1303.7972f);
  // The mask wraps any index, negative ones included, which needs a table size that is a power of
  // two.
  auto sine = [this](int n) { return sineTable[n & (kTableSize - 1)]; };
  const int k1 = sine(5 * a + phase);
  const int k2 = sine(7 * b + phase3 + sine(3 * a + phase11));
  const int k3 = sine(3 * a + phase7 + sine(17 * b + phase5));
  return static_cast<float>(tanTable[k1] + (tanTable[k2] >> 1) + (tanTable[k3] >> 2)) / 7168.0f;
}

void Effect14::applyHeights() {
  const float cameraY = renderer->getCameraMatrix().getPosition().y;
  for (int r = 0; r < vertsZ; ++r) {
    for (int c = 0; c < vertsX; ++c) {
      const int index = vertsX * r + c;
      const float h = heights[index];
      const float x = 2.0f * halfSizeX * static_cast<float>(c) / static_cast<float>(columns) - halfSizeX;
      const float y = 40.0f * h;
      const float z = 2.0f * halfSizeZ * static_cast<float>(r) / static_cast<float>(rows) - halfSizeZ;
      mesh->vertices[index].set(x, y, z);
      const float level = std::min(std::max(h, 0.0f), 5.0f);
      const float fade = std::max(0.0f, 1.0f - std::sqrt(x * x + z * z + (y + cameraY) * (y + cameraY)) / halfSizeX);
      // Height is cut to 0..5 and fade lies in 0..1, so the index stays within 0..4095: height 2.5
      // at fade 0.5 gives 1023.
      mesh->colors[index] = colourRamp[static_cast<int>(level * fade * 4095.0f / 5.0f)];
    }
  }
  mesh->calculateVertexNormals();
}

void Effect14::update(double dt) {
  if (!advance(dt)) return;
  heightsDirty = true;
}

void Effect14::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendSourceColor);
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullNone);
  renderer->setDeferredMode(0);
  // Done once per advance of the time, in the first pass that draws; further passes reuse the
  // mesh.
  if (heightsDirty) {
    computeHeights();
    heightsDirty = false;
    applyHeights();
    mesh->updateDisplay(true, true, false, true);
  }
  renderer->setTexture(0, environment.get());
  const Vector camera = renderer->getCameraMatrix().getPosition();
  renderer->setObjectTransform(Matrix(Vector(camera.x, 0.0f, camera.z) + position), 0);
  mesh->renderMeshDisplay();
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
}
