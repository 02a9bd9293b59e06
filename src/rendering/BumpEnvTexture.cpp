/*
 * Turns height pictures into slope maps and sets the stage states that let them disturb the
 * texture on the next stage. The order is create, which settles whether the device can do it, then
 * filling the level images with heights, then finalize, which converts and uploads them. The
 * answer stored in bumpSupported decides the pixel format, what the pixels hold and which colour
 * operation bind chooses, so these stay in step. While bound, applyStates renews the matrix and
 * the sphere mapping, and unbind puts back the operations that bind saved.
 */
#include "rendering/BumpEnvTexture.h"

#include <cstring>
#include <vector>

#include "foundation/Color.h"
#include "foundation/Vector.h"
#include "rendering/HeightField.h"
#include "rendering/Renderer.h"
#include "rendering/TextureStages.h"

namespace {
// Texture states are passed as integers, so a float travels as its bit pattern and not as a
// rounded number: 1.0f becomes 0x3F800000.
int floatBits(float value) {
  int bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The map lit once from (0, 1, 0): the dv byte as a signed number.
uint32_t litFromAbove(uint32_t duDv) {
  // A dv of 0 gives middle grey 0.5, 64 gives 0.75 and -128 gives 0. The int8_t cast matters:
  // without it, slopes facing away would come out brightest.
  const float g = 0.5f + 0.5f * float(static_cast<int8_t>((duDv >> 8) & 0xFF)) / 128.0f;
  return Color(g, g, g, 1.0f).toARGB();
}
}  // namespace

void BumpEnvTexture::create(int width, int height, bool wantMipmaps) {
  bumpSupported = renderer->getDeviceCaps()->bumpEnvMap;
  TextureFormat bumpFormat;
  bumpFormat.set32Bit(false);
  bumpFormat.setBump(bumpSupported);
  Texture::create(width, height, wantMipmaps, bumpFormat);
}

void BumpEnvTexture::setBumpMatrix(int element, float value) {
  // Other indices are ignored, which keeps the write inside the four elements.
  if (element < 0 || element > 3) return;
  bumpMatrix[element] = value;
  unbindFromStages();
}

void BumpEnvTexture::finalize() {
  // The conversion comes before the upload, since it rewrites the level images in place. A second
  // run over the same pictures would read the slopes as heights.
  for (int i = 0; i < levelCount; ++i) buildDuDvMap(i);
  Texture::finalize();
}

void BumpEnvTexture::buildDuDvMap(int level) {
  Image* picture = levelImages[level].get();
  if (picture == nullptr || picture->getWidth() <= 0 || picture->getHeight() <= 0) return;
  const HeightField h(*picture);
  const int width = h.getWidth();
  const int height = h.getHeight();
  // Slopes are gathered here and written back after the loops, so no height is overwritten while
  // neighbours still need it.
  std::vector<uint32_t> duDv(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Along the borders this asks for heights one pixel outside the picture, so HeightField has
      // to accept such coordinates. With left and right at 0.5 and here at 0.2, the plain
      // difference would be 0; the pit case gives 0.3.
      const float left = h.at(x - 1, y), right = h.at(x + 1, y), here = h.at(x, y);
      // In a pit the slope points back up towards the left neighbour.
      const float du = here < left && here < right ? left - here : right - left;
      // The constant third component keeps the vector from having zero length on flat ground,
      // where u and v become 0. A rise of 0.2 in x alone normalizes to 0.707, so u is 89; a fall
      // of 0.2 gives -89, stored as the byte 0xA7.
      Vector n(du, h.at(x, y + 1) - h.at(x, y - 1), 0.2f);
      n.normalize();
      const int u = static_cast<int>(n.getX() * 127.0f);
      const int v = static_cast<int>(n.getY() * 127.0f);
      duDv[size_t(y) * size_t(width) + size_t(x)] =
          (uint32_t(u) & 0xFFu) | (uint32_t(v) & 0xFFu) << 8 | 0x80u << 16;
    }
  }
  uint32_t* out = picture->getPixels();
  for (size_t i = 0; i < duDv.size(); ++i) out[i] = bumpSupported ? duDv[i] : litFromAbove(duDv[i]);
}

void BumpEnvTexture::setupStages(Renderer* renderer, int stageIndex, BaseTexture* bumpTexture,
                                 BaseTexture* environmentTexture) {
  renderer->setTexture(stageIndex, bumpTexture);
  renderer->setTexture(stageIndex + 1, environmentTexture);
  // Set after both textures, so that these values win over stage states set by the environment's
  // own bind.
  renderer->setTextureState(stageIndex + 1, TextureStateId::colorOp, TextureStateValue::opModulate);
  renderer->setTextureState(stageIndex + 1, TextureStateId::colorArg1, TextureStateValue::argTexture);
  renderer->setTextureState(stageIndex + 1, TextureStateId::colorArg2, TextureStateValue::argCurrent);
}

void BumpEnvTexture::applyBumpMatrix(int stageIndex) {
  for (int i = 0; i < 4; ++i) {
    renderer->setTextureState(stageIndex, TextureStateId::bumpMatrix00 + i, floatBits(bumpMatrix[i]));
  }
}

void BumpEnvTexture::bind(int stageIndex) {
  // Read before the operations below replace them, because unbind restores exactly these values.
  savedColorOp = renderer->getTextureState(stageIndex, TextureStateId::colorOp);
  savedColorArg1 = renderer->getTextureState(stageIndex, TextureStateId::colorArg1);
  savedColorArg2 = renderer->getTextureState(stageIndex, TextureStateId::colorArg2);
  renderer->setTextureState(stageIndex, TextureStateId::colorOp, bumpSupported ? TextureStateValue::opBumpEnvMap : TextureStateValue::opModulate);
  renderer->setTextureState(stageIndex, TextureStateId::colorArg1, TextureStateValue::argTexture);
  renderer->setTextureState(stageIndex, TextureStateId::colorArg2, TextureStateValue::argCurrent);
  if (!bumpSupported) return;
  applyBumpMatrix(stageIndex);
  if (sphereMapped) setSphereMapping(renderer, stageIndex, textureMatrix * sphereMapMatrix());
}

void BumpEnvTexture::unbind(int stageIndex) {
  renderer->setTextureState(stageIndex, TextureStateId::colorOp, savedColorOp);
  renderer->setTextureState(stageIndex, TextureStateId::colorArg1, savedColorArg1);
  renderer->setTextureState(stageIndex, TextureStateId::colorArg2, savedColorArg2);
  if (sphereMapped) clearCoordinateGeneration(renderer, stageIndex);
}

void BumpEnvTexture::applyStates(int stageIndex) {
  if (!bumpSupported) return;
  applyBumpMatrix(stageIndex);
  if (sphereMapped) setSphereMapping(renderer, stageIndex, textureMatrix * sphereMapMatrix());
}
