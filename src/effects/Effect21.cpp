/*
 * Reshapes one grid tile under moving sources and draws it many times over as floor and ceiling.
 * update only advances the time and marks the tile as stale; the next main drawing moves the
 * sources, reshapes the tile and refreshes its display, and later drawings reuse it until another
 * update. The scrolling is not part of the tile: it is worked out from the time and goes into the
 * object transforms.
 */
#include "effects/Effect21.h"

#include "effects/BlendedDrawing.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kSourceRadius = 150.0f;
constexpr float kSourceAmplitude = 70.0f;
// Depth of a funnel per squared mean weight, and the weight at which the
// shade reaches black.
constexpr float kFunnelDepth = 10.0f;
constexpr float kShadeWeight = 15.0f;
constexpr float kBrightest = 0.25f;
}  // namespace

Effect21::Effect21(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect21::init() {
  columns = 10;
  rows = 10;
  halfSizeX = 400.0f;
  halfSizeZ = 400.0f;
  time = 0.0;

  const int corners = (rows + 1) * (columns + 1);
  const int triangleCount = 2 * rows * columns;
  mesh = new Mesh;
  mesh->setMaterialCount(1);
  mesh->getMaterial(0).twoSided = true;
  mesh->setTextureChannelCount(1);
  mesh->addTriangles(triangleCount, true);
  mesh->addVertices(corners, true);
  mesh->addNormals(corners, true);
  mesh->addColors(corners, true);
  TextureFaceChannel* faces = mesh->getTextureFaceChannel(0);
  faces->addFaces(triangleCount, true);
  mesh->getTextureCoordChannel(0)->addCoords(corners, true, 2);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      // Corners are numbered row by row, 11 to a row, and each cell owns two consecutive
      // triangles. Cell (1, 0) has v = 11 and t = 20, giving (11, 12, 23) and (23, 22, 11).
      const int v = (columns + 1) * i + j;
      const int t = 2 * (columns * i + j);
      const int first[3] = {v, v + 1, v + columns + 2};
      const int second[3] = {v + columns + 2, v + columns + 1, v};
      for (int k = 0; k < 2; ++k) {
        const int* corner = k == 0 ? first : second;
        Triangle& triangle = mesh->getTriangle(t + k);
        triangle.setVertices(corner[0], corner[1], corner[2]).setMaterial(0);
        triangle.setColorsFromVertices().setNormalsFromVertices().addOffsets(*mesh);
        faces->getFace(t + k).set(corner[0], corner[1], corner[2]).addOffset(*mesh, 0);
      }
    }
  }
  mesh->resetOffsets();
  texture = rmTexture.getTexture("kreis");
  mesh->createMeshDisplay(renderer, true);
  displayDirty = true;
  sources.grow(kSources);
  // Comes last because it needs both the mesh and the sources; it gives the tile a valid shape
  // before the first update.
  updateRipples();
}

void Effect21::moveSources() {
  const float t = static_cast<float>(time);
  const int n = sources.getCount();
  for (int q = 0; q < n; ++q) {
    // Spreads the starting angles evenly over a full turn: 0, 1/3 and 2/3 of it for three sources.
    const float offset = static_cast<float>(q) * 2.0f * kPi / static_cast<float>(n);
    RippleSource& source = sources[q];
    // Dividing by 1.7 keeps a centre within about 235 of the middle. With the radius of 150 a
    // funnel reaches 385 at most, short of the edge at 400, so the tile's rim stays flat and
    // neighbouring tiles join without a step.
    source.x = fastSin(t * static_cast<float>(q + 1) / 2.0f + offset) * halfSizeX / 1.7f;
    source.y = fastCos(t * static_cast<float>(q + 1) / 1.35f + offset) * halfSizeZ / 1.7f;
    source.radius = kSourceRadius;
    source.amplitude = kSourceAmplitude;
    source.phase = t / 4.0f;
  }
}

void Effect21::shapeTile() {
  const int n = sources.getCount();
  // The means below divide by n.
  if (n == 0) return;
  TextureCoordChannel* coords = mesh->getTextureCoordChannel(0);
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      const int index = (columns + 1) * r + c;
      const float px = 2.0f * halfSizeX * static_cast<float>(c) / static_cast<float>(columns) - halfSizeX;
      const float pz = 2.0f * halfSizeZ * static_cast<float>(r) / static_cast<float>(rows) - halfSizeZ;
      float weights = 0.0f;
      float angles = 0.0f;
      for (int q = 0; q < n; ++q) {
        const RippleSource& source = sources[q];
        const float dx = px - source.x;
        const float dz = pz - source.y;
        float d = squareRoot(dx * dx + dz * dz);
        // Clamping makes the weight 0 beyond the radius; unclamped it would turn negative and pull
        // the mean down.
        if (d > source.radius) d = source.radius;
        weights += (1.0f - d / source.radius) * source.amplitude;
        // The sine is continuous where the arc tangent jumps from pi to -pi, so the texture shows
        // no seam there. The phase is added equally at every corner and slides the picture along
        // its second coordinate.
        angles += fastSin(arcTan2(dx, dz)) + source.phase;
      }
      // Halfway out from one source, with the others out of reach, the weight is 35, so w = 11.67,
      // the depth is about 1361 and the shade 0.222 * 0.25 = 0.056. At the centre w = 23.3 exceeds
      // kShadeWeight and the shade is clamped to black.
      const float w = weights / static_cast<float>(n);
      const float a = angles / static_cast<float>(n);
      mesh->vertices[index].set(px, -kFunnelDepth * w * w, pz);
      float shade = 1.0f - w / kShadeWeight;
      if (shade < 0.0f) shade = 0.0f;
      shade *= kBrightest;
      mesh->colors[index].set(shade, shade, shade, 1.0f);
      coords->coords[index].set(w / 5.0f + 0.01f, a, 0.0f, 0.0f);
    }
  }
  mesh->faceNormalsDirty = true;  // the tile was reshaped
  mesh->calculateVertexNormals();
}

void Effect21::updateRipples() {
  // The sources go first, since shapeTile reads the positions and phases written here.
  moveSources();
  shapeTile();
}

void Effect21::update(double dt) {
  if (!advance(dt)) return;
  displayDirty = true;
}

float Effect21::scrollOffset() const {
  // At 2 s the layout has moved 1200, which wraps to 400. Wrapping by exactly one tile length goes
  // unnoticed inside the layout because all tiles are alike.
  return positiveModulo(kScrollSpeed * static_cast<float>(time), 2.0f * halfSizeZ);
}

void Effect21::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags) || mesh.isNull()) return;
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setTexture(0, texture.get());
  if (displayDirty) {
    displayDirty = false;
    updateRipples();
    mesh->updateDisplay(true, true, true, true);
  }
  BlendedDrawing additive(renderer, BlendedDrawing::additive);
  renderer->setRenderState(RenderStateId::blendOperation, RenderStateValue::blendAdd);
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullNone);

  const float offsetX = positiveModulo(0.0f, 2.0f * halfSizeX);
  const float offsetZ = scrollOffset();
  Matrix flip;
  // Half a turn about x negates y and z, so the funnels point upwards in the ceiling and their
  // pattern runs the other way along z. Only the position of this matrix changes in the loop.
  flip.setRotationX(kPi);
  // 15 / 2 rounds down to 7, and -7 to 7 gives the 15 tiles per side.
  const int reach = kTilesPerSide / 2;
  for (int j = -reach; j <= reach; ++j) {
    for (int i = -reach; i <= reach; ++i) {
      const Vector p(2.0f * halfSizeX * static_cast<float>(i) + offsetX, 0.0f,
                     2.0f * halfSizeZ * static_cast<float>(j) + offsetZ);
      renderer->setObjectTransform(Matrix(p), 0);
      mesh->renderMeshDisplay();
      flip.setPosition(p);
      renderer->setObjectTransform(flip, 0);
      mesh->renderMeshDisplay();
    }
  }
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
}
