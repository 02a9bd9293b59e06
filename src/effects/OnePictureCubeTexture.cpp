/*
 * Fills the faces one by one, skipping a face whose picture or image is null, and finalizes the
 * cube only after the last copy, so the upload includes every copied face.
 */
#include "effects/OnePictureCubeTexture.h"

#include "foundation/Image.h"
#include "rendering/Renderer.h"

RefPtr<CubeTexture> OnePictureCubeTexture::create(Renderer* renderer, const char* pictureName) {
  RefPtr<CubeTexture> cube = renderer->createCubeTexture();
  cube->create(kEdge, true, defaultTextureFormat);
  for (int face = 0; face < cubeFaceCount; ++face) {
    RefPtr<Image> picture = loadImage(pictureName, nullptr, kEdge, kEdge);
    RefPtr<Image> faceImage = cube->getImage(face);
    if (!picture.isNull() && !faceImage.isNull()) faceImage->blit(*picture, 0, 0);
  }
  cube->finalize();
  return cube;
}
