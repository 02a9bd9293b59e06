/*
 * Builds the waters' bump map from a picture, then makes the ripples move by rewriting only the
 * map's matrix, never its texels.
 */
#include "effects/BumpWater.h"

#include "foundation/Image.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

namespace BumpWater {

RefPtr<BumpEnvTexture> loadBumpMap(Renderer* renderer) {
  RefPtr<BumpEnvTexture> bumpMap = renderer->createBumpEnvTexture();
  RefPtr<Image> picture = loadImage("BUMP", nullptr, -1, -1);
  if (picture->getWidth() <= 0 || picture->getHeight() <= 0) {
    // The loader has reported the missing picture; one grey texel is flat.
    picture = new Image;
    picture->create(1, 1);
    picture->clear(Color(0.5f, 0.5f, 0.5f, 1.0f));
  }
  bumpMap->create(picture->getWidth(), picture->getHeight(), true);
  RefPtr<Image> top = bumpMap->getImage(0);
  // The picture must be in the top level before the mipmaps are generated, as they are derived
  // from it.
  if (!top.isNull()) top->blit(*picture, 0, 0);
  bumpMap->generateMipLevelsFromTop();
  bumpMap->finalize();
  return bumpMap;
}

void animate(BumpEnvTexture& bumpMap, double time, float scale) {
  // The matrix repeats every pi seconds. At time 0 and scale 1 its elements are about 0, 1, 0.383
  // and 0.924.
  const float twice = static_cast<float>(2.0 * time);
  const float eighthTurn = 0.392699f;
  bumpMap.setBumpMatrix(0, fastSin(twice) * scale);
  bumpMap.setBumpMatrix(1, fastCos(twice) * scale);
  bumpMap.setBumpMatrix(2, fastSin(twice + eighthTurn) * scale);
  bumpMap.setBumpMatrix(3, fastCos(twice + eighthTurn) * scale);
}

}  // namespace BumpWater
