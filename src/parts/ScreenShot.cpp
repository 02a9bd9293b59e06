/*
 * Reads the renderer's target back, scales it to a fixed square and saves it as a JPEG.
 */
#include "parts/ScreenShot.h"

#include "foundation/FilePaths.h"
#include "foundation/Image.h"
#include "rendering/RenderTarget.h"
#include "rendering/Renderer.h"

void ScreenShot::save(Renderer* renderer) {
  RefPtr<RenderTarget> target = renderer->getTarget();
  if (target.isNull()) return;
  RefPtr<Image> picture = target->getImage(0);
  // A missing or empty picture ends here, before the file is touched.
  if (picture.isNull() || picture->getWidth() <= 0) return;
  Image shot;
  shot.create(kSize, kSize);
  shot.blitScaled(*picture, 0, 0, -1, -1);
  shot.saveJPG((baseDirectory + "screenShot").getChars(), kQuality);
}
