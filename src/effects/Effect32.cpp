/*
 * Paints ring textures of a dot pattern and draws them additively on one shared quad, posed anew
 * for each ring. init must run before render: it sets the pattern sizes, paints the textures from
 * them and builds the quad. update only moves the clock on, and ringPlacement derives each pose
 * from that clock and the ring's index, so no motion is stored per ring.
 */
#include "effects/Effect32.h"

#include <cmath>

#include "effects/FlatQuad.h"
#include "effects/LoadingScreen.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

void Effect32::init() {
  time = 0.0;
  ringCount = 16;
  ringWidth = 8.0f;
  dotAngle = 0.62831855f;
  halfSizeX = halfSizeZ = 1000.0f;
  rings.grow(ringCount);
  for (int q = 0; q < ringCount; ++q) {
    LoadingScreen::update();
    rings[q] = renderer->createTexture();
    rings[q]->create(kRingPictureSize, kRingPictureSize, true, defaultTextureFormat);
    RefPtr<Image> top = rings[q]->getImage(0);
    if (!top.isNull()) paintRing(*top, q);
    // The smaller mip levels are made from level 0, so painting has to come first.
    rings[q]->generateMipLevelsFromTop();
    rings[q]->finalize();
  }
  buildQuad();
}

// Ring q: a band two ring widths wide (radii 8q - 4 to 8q + 12 texels),
// divided into cells of one ring width by one dot angle, each dark at its
// centre and brightening towards its corners.
void Effect32::paintRing(Image& picture, int q) const {
  const int half = kRingPictureSize / 2;
  const float inner = (static_cast<float>(q) - 0.5f) * ringWidth;
  const float outer = (static_cast<float>(q) + 1.5f) * ringWidth;
  uint32_t* texel = picture.getPixels();
  for (int k = 0; k < picture.getHeight() && k < kRingPictureSize; ++k) {
    for (int c = 0; c < picture.getWidth() && c < kRingPictureSize; ++c, ++texel) {
      const int dx = c - half, dy = k - half;
      const float dist = squareRoot(static_cast<float>(dx * dx + dy * dy));
      // Zero adds nothing under the additive blend, so the quad outside the band stays invisible.
      // For q = 0 the inner limit is -4 and cuts nothing.
      if (dist < inner || dist > outer) {
        *texel = 0;
        continue;
      }
      const float angle = arcTan2(static_cast<float>(dx), static_cast<float>(dy));
      // The angle step is a tenth of a turn, so ten cells close the circle without a seam. u and v
      // run from -0.5 to 0.5 across a cell: the middle of an edge has r2 = 0.25 and b = 0.125, a
      // corner r2 = 0.5 and b = 0.5.
      const float u = positiveModulo(dist, ringWidth) / ringWidth - 0.5f;
      const float v = positiveModulo(angle, dotAngle) / dotAngle - 0.5f;
      const float r2 = u * u + v * v;
      float b = 2.0f * r2 * r2;
      if (b > 1.0f) b = 1.0f;
      *texel = Color(b, b, b, b).toARGB();
    }
  }
}

void Effect32::buildQuad() {
  mesh = new Mesh;
  mesh->setMaterialCount(1);
  mesh->getMaterial(0).twoSided = true;
  mesh->setTextureChannelCount(1);
  const Vector corners[4] = {Vector(-halfSizeX, 0.0f, halfSizeZ), Vector(halfSizeX, 0.0f, halfSizeZ),
                             Vector(halfSizeX, 0.0f, -halfSizeZ), Vector(-halfSizeX, 0.0f, -halfSizeZ)};
  FlatQuad::append(*mesh, corners, Color(1.0f, 1.0f, 1.0f, 1.0f));
  mesh->createMeshDisplay(renderer, false);
}

void Effect32::update(double dt) { advance(dt); }

Matrix Effect32::ringPlacement(int i) const {
  // Clamping holds a ring still until its turn comes: ring 15 starts at 0.9 seconds. At time 1.0
  // ring 10 has t = 0.4 and has turned 0.4 / 6.33 of a circle about y, some 23 degrees.
  double t = time - kRingLag * i;
  if (t < 0.0) t = 0.0;
  const float turns = static_cast<float>(t);
  Matrix aboutY, aboutX, aboutZ;
  aboutY.setRotationY(turns / 6.33f * kTwoPi);
  aboutX.setRotationX(turns / 3.22f * kTwoPi);
  aboutZ.setRotationZ(turns / 4.33f * kTwoPi);
  return aboutY * aboutX * aboutZ;
}

void Effect32::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendOne);
  // The rings cross one another, so none may write depth and hide those drawn later.
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  renderer->setDeferredMode(0);
  renderer->setTextureState(0, TextureStateId::addressU, TextureStateValue::addressWrap);
  renderer->setTextureState(0, TextureStateId::addressV, TextureStateValue::addressWrap);
  for (int i = 0; i < ringCount; ++i) {
    renderer->setObjectTransform(ringPlacement(i), 0);
    renderer->setTexture(0, rings[i].get());
    mesh->renderMeshDisplay();
  }
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
}
