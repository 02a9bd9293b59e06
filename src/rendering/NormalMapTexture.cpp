/*
 * Converts height pictures in place into packed normals and sets up the texture stage that lights
 * them. Finalizing rewrites every level before the base class uploads it. Binding saves the
 * stage's colour states, then selects either the dot product with the texture factor or the prelit
 * picture, depending on the same dot3 capability that decided what the pixels hold. Unbinding puts
 * the saved states back.
 */
#include "rendering/NormalMapTexture.h"

#include <vector>

#include "foundation/Color.h"
#include "rendering/HeightField.h"
#include "rendering/Renderer.h"
#include "rendering/TextureStages.h"

namespace {
constexpr float kHalfPi = 1.5707963267948966f;

// Maps each component from -1..1 to 0..1, so the normal (0, 0, 1) is stored as (0.5, 0.5, 1).
uint32_t packNormal(Vector n) {
  n.normalize();
  return Color(n.getX() / 2.0f + 0.5f, n.getY() / 2.0f + 0.5f, n.getZ() / 2.0f + 0.5f, 1.0f).toARGB();
}

// A sphere-mapped map bends each normal away from the centre, as if the
// picture were wrapped round the front of a sphere.
Vector bendTowardsSphere(Vector n, int x, int y, int width, int height) {
  // Runs from 1 at the left edge through 0 in the middle to almost -1: at width 256, x = 0 gives
  // 1, a quarter turn once multiplied by kHalfPi.
  const float ax = -(float(x - width / 2) / float(width)) * 2.0f;
  const float ay = -(float(y - height / 2) / float(height)) * 2.0f;
  Matrix rotation;
  rotation.setRotationY(ax * kHalfPi);
  n.transformNormal(rotation);
  rotation.setRotationX(ay * kHalfPi);
  n.transformNormal(rotation);
  return n;
}

// The map lit once from (0, 1, 0), for devices that cannot light it per pixel.
uint32_t litFromAbove(uint32_t normal) {
  // Green holds the normal's y: 128 gives mid grey 0.5, 0 gives black and 255 about 0.996.
  const float g = 0.5f + 0.5f * (float((normal >> 8) & 0xFF) - 128.0f) / 128.0f;
  return Color(g, g, g, 1.0f).toARGB();
}
}  // namespace

void NormalMapTexture::create(int width, int height, bool sphere, bool wantMipmaps, TextureFormat wantedFormat) {
  Texture::create(width, height, wantMipmaps, wantedFormat);
  sphereMapped = sphere;
}

void NormalMapTexture::setLightDirection(const Vector& direction) {
  lightDirection = direction;
  // Unit length keeps every component within -1..1, the range applyLightFactor can pack into a
  // colour.
  lightDirection.normalize();
  unbindFromStages();
}

void NormalMapTexture::finalize() {
  for (int i = 0; i < levelCount; ++i) buildNormalMap(i);
  Texture::finalize();
}

void NormalMapTexture::buildNormalMap(int level) {
  Image* picture = levelImages[level].get();
  if (picture == nullptr || picture->getWidth() <= 0 || picture->getHeight() <= 0) return;
  const HeightField h(*picture);
  const int width = h.getWidth();
  const int height = h.getHeight();
  // The results need their own array, because each pixel reads its neighbours' heights and writing
  // in place would replace heights still to be read.
  std::vector<uint32_t> normals(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The fixed z sets the steepness: a flat area gives (0, 0, 1) after normalising, while a
      // height difference of 0.2 along x tilts the normal by 45 degrees.
      Vector n(h.at(x + 1, y) - h.at(x - 1, y), h.at(x, y + 1) - h.at(x, y - 1), 0.2f);
      n.normalize();
      if (sphereMapped) n = bendTowardsSphere(n, x, y, width, height);
      normals[size_t(y) * size_t(width) + size_t(x)] = packNormal(n);
    }
  }
  const bool perPixel = renderer->getDeviceCaps()->dot3;
  // The heights are lost from here on; another call for this level would read the normals as
  // heights.
  uint32_t* out = picture->getPixels();
  for (size_t i = 0; i < normals.size(); ++i) out[i] = perPixel ? normals[i] : litFromAbove(normals[i]);
}

void NormalMapTexture::applyLightFactor() {
  const Vector& l = lightDirection;
  // Packed the same way as the normals, since the dot-product operation expands both arguments
  // back to signed values: (0, 1, 0) becomes (0.5, 1, 0.5).
  const Color factor(l.getX() / 2.0f + 0.5f, l.getY() / 2.0f + 0.5f, l.getZ() / 2.0f + 0.5f, 0.0f);
  renderer->setRenderState(RenderStateId::textureFactor, static_cast<int>(factor.toARGB()));
}

void NormalMapTexture::bind(int stageIndex) {
  // Read before the stage is changed below, so that unbind can restore them.
  savedColorOp = renderer->getTextureState(stageIndex, TextureStateId::colorOp);
  savedColorArg1 = renderer->getTextureState(stageIndex, TextureStateId::colorArg1);
  savedColorArg2 = renderer->getTextureState(stageIndex, TextureStateId::colorArg2);
  const bool perPixel = renderer->getDeviceCaps()->dot3;
  renderer->setTextureState(stageIndex, TextureStateId::colorOp, perPixel ? TextureStateValue::opDotProduct3 : TextureStateValue::opSelectArg1);
  renderer->setTextureState(stageIndex, TextureStateId::colorArg1, TextureStateValue::argTexture);
  renderer->setTextureState(stageIndex, TextureStateId::colorArg2, TextureStateValue::argTextureFactor);
  applyLightFactor();
  if (sphereMapped) setSphereMapping(renderer, stageIndex, textureMatrix * sphereMapMatrix());
}

void NormalMapTexture::unbind(int stageIndex) {
  renderer->setTextureState(stageIndex, TextureStateId::colorOp, savedColorOp);
  renderer->setTextureState(stageIndex, TextureStateId::colorArg1, savedColorArg1);
  renderer->setTextureState(stageIndex, TextureStateId::colorArg2, savedColorArg2);
  if (sphereMapped) clearCoordinateGeneration(renderer, stageIndex);
}

void NormalMapTexture::applyStates(int stageIndex) {
  // Refreshes only the light and the mapping; saving the colour states again here would record
  // this texture's own settings.
  applyLightFactor();
  if (sphereMapped) setSphereMapping(renderer, stageIndex, textureMatrix * sphereMapMatrix());
}
