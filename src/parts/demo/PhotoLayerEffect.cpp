/*
 * Slides a photo over the screen by rewriting the texture coordinates of a grid, and lights it
 * through a normal map. setLevel sets a target that render smooths; slide turns the smoothed level
 * into one shift per vertex through shiftAt. The clock kept by update only turns the light. Both
 * textures are drawn in one go, the normal map on stage 0 and the photo on stage 1. init has to
 * run first; without a mesh, render draws nothing.
 */
#include "parts/demo/PhotoLayerEffect.h"

#include <algorithm>

#include "effects/BlendedDrawing.h"
#include "effects/FullScreenDrawing.h"
#include "effects/ScreenGrid.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {
// The largest float below 2: the level of the photo's controller at 0 is 2,
// off.
constexpr float kHighestOnLevel = 1.9999999f;
}  // namespace

void PhotoLayerEffect::init() {
  columns = rows = kCells;
  // Asked for at 21 x 21, one pixel for each grid vertex; slide depends on this match.
  mask = loadImage("einblend1", nullptr, columns + 1, rows + 1);
  halfWidth = halfHeight = 0.5f;
  uvScale = 1.0f;
  depth = 50.0f;
  time = 0.0;
  mesh = ScreenGrid::build({columns, rows, halfWidth, halfHeight, depth, uvScale, 2, true});
  photo = rmTexture.getTexture("FotoLayer1+AlphaMaskLayer1");
  mesh->createMeshDisplay(getRenderer(), true);
  buildNormalMap();
  targetLevel = level = 0.0f;
}

// The picture holds the normals already: copied unscaled, opaque, and
// uploaded as it is.
void PhotoLayerEffect::buildNormalMap() {
  normalMap = getRenderer()->createNormalMapTexture();
  normalMap->create(kNormalMapSize, kNormalMapSize, false, false, defaultTextureFormat);
  RefPtr<Image> normals = loadImage("NormalMapLayer1", nullptr, -1, -1);
  RefPtr<Image> top = normalMap->getImage(0);
  if (!normals.isNull() && !top.isNull()) {
    uint32_t* pixels = normals->getPixels();
    const int count = normals->getWidth() * normals->getHeight();
    // Sets alpha to 255 and leaves the three colour bytes, which hold the normal, as they were.
    for (int i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
    top->blit(*normals, 0, 0);
  }
  normalMap->finalizeRaw();
}

void PhotoLayerEffect::setLevel(float target) {
  // The target decides, not the smoothed level, so the layer goes off as soon as 2 is set, without
  // waiting for the smoothing.
  setEnabled(target <= kHighestOnLevel);
  targetLevel = target;
}

void PhotoLayerEffect::update(double dt) {
  if (enabled) time += dt;
}

float PhotoLayerEffect::shiftAt(int maskValue, float smoothedLevel) {
  // A mask value of 51 is 0.2: at level 0.5 the sum is -0.3 and the shift 0, at level 1 it is 0.2,
  // at 1.5 it is 0.7, and from 1.8 it stays at 1.
  return std::min(1.0f, std::max(0.0f, static_cast<float>(maskValue) / 255.0f - 1.0f + smoothedLevel));
}

Vector PhotoLayerEffect::lightDirection(double t) {
  // 1.9 radians a second, one turn in about 3.3 seconds. The fixed z of -1 keeps the light at 45
  // degrees to the picture all the way round.
  const float angle = 1.9f * static_cast<float>(t);
  Vector direction(fastSin(angle), fastCos(angle), -1.0f);
  direction.normalize();
  return direction;
}

void PhotoLayerEffect::slide() {
  const int across = columns + 1;
  // A missing mask or one of another size counts as 0 everywhere. The photo then moves as one
  // piece: unshifted up to level 1, by half its width at 1.5.
  const bool maskFits = !mask.isNull() && mask->getWidth() == across && mask->getHeight() == rows + 1;
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      const int v = r * across + c;
      const float a = shiftAt(maskFits ? static_cast<int>(mask->getPixels()[v] & 0xFFu) : 0, level);
      mesh->getColor(v).set(1.0f, 1.0f, 1.0f, 1.0f);
      for (int channel = 0; channel < 2; ++channel) {
        // Subtracting the shift moves the picture to the right. With a = 0.25, column 10 of 20
        // reads u = 0.25 and column 0 reads -0.25, which clamps to the left edge. Both channels
        // get the same values so that the lighting stays on its part of the photo.
        mesh->getTextureCoordChannel(channel)->getCoord(v).set(static_cast<float>(c) / static_cast<float>(columns) - a,
                                                               static_cast<float>(r) / static_cast<float>(rows), 0.0f,
                                                               0.0f);
      }
    }
  }
  mesh->updateDisplay(false, true, true, true);
}

void PhotoLayerEffect::render(Renderable*, int passFlags) {
  approachTarget();
  if (!drawsIn(passFlags) || mesh.isNull()) return;
  Renderer* renderer = getRenderer();
  FullScreenDrawing view(renderer);
  BlendedDrawing blended(renderer, BlendedDrawing::transparent);
  renderer->setTexture(0, photo.get());
  for (int stage = 0; stage < 2; ++stage) {
    renderer->setTextureState(stage, TextureStateId::addressU, TextureStateValue::addressClamp);
    renderer->setTextureState(stage, TextureStateId::addressV, TextureStateValue::addressClamp);
  }
  slide();
  normalMap->setLightDirection(lightDirection(time));
  // The photo's colour times the bump lighting, with the photo's own alpha.
  renderer->setTexture(0, normalMap.get());
  renderer->setTexture(1, photo.get());
  renderer->setTextureState(1, TextureStateId::colorOp, TextureStateValue::opModulate);
  renderer->setTextureState(1, TextureStateId::colorArg1, TextureStateValue::argCurrent);
  renderer->setTextureState(1, TextureStateId::colorArg2, TextureStateValue::argTexture);
  renderer->setTextureState(1, TextureStateId::alphaOp, TextureStateValue::opSelectArg2);
  renderer->setTextureState(1, TextureStateId::alphaArg1, TextureStateValue::argCurrent);
  renderer->setTextureState(1, TextureStateId::alphaArg2, TextureStateValue::argTexture);
  mesh->renderMeshDisplay();

  // Unbound, the normal map puts stage 0's operation back.
  renderer->setTexture(0, nullptr);
  renderer->setTexture(1, nullptr);
  // Stage 1 has to be switched off again, or later draws would still be combined with it.
  renderer->setTextureState(1, TextureStateId::colorOp, TextureStateValue::opDisable);
  renderer->setTextureState(1, TextureStateId::alphaOp, TextureStateValue::opDisable);
  renderer->setTextureState(1, TextureStateId::colorArg1, TextureStateValue::argTexture);
  renderer->setTextureState(1, TextureStateId::colorArg2, TextureStateValue::argCurrent);
  renderer->setTextureState(1, TextureStateId::alphaArg1, TextureStateValue::argTexture);
  renderer->setTextureState(1, TextureStateId::alphaArg2, TextureStateValue::argCurrent);
  for (int stage = 0; stage < 2; ++stage) {
    renderer->setTextureState(stage, TextureStateId::addressU, TextureStateValue::addressWrap);
    renderer->setTextureState(stage, TextureStateId::addressV, TextureStateValue::addressWrap);
  }
  renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareLessEqual);
}
