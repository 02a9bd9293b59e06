/*
 * Fades a picture in over a screen grid, with a mask deciding which points brighten first.
 * `setProgress` rewrites the texture coordinates and colours of the mesh and marks the display
 * dirty for `render`. It is also where the time is read, so the sway moves on only when it is
 * called.
 */
#include "effects/Effect11.h"

#include <algorithm>

#include "effects/FullScreenDrawing.h"
#include "effects/ScreenGrid.h"
#include "foundation/MathFunctions.h"
#include "scene/RM_Texture.h"

Effect11::Effect11(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect11::init(const String& textureName, const String& maskName) {
  columns = rows = kCells;
  // One mask pixel is requested per grid point, so a vertex index is also a pixel index.
  mask = loadImage(maskName.getChars(), nullptr, columns + 1, rows + 1);
  halfWidth = halfHeight = 0.5f;
  textureSpan = 1.0f;
  depth = 50.0f;
  time = 0.0;
  mesh = ScreenGrid::build({columns, rows, halfWidth, halfHeight, depth, textureSpan, 1, false});
  texture = rmTexture.getTexture(textureName);
  mesh->createMeshDisplay(renderer, true);
  displayDirty = true;
}

void Effect11::setProgress(float progress) {
  if (mesh.isNull()) return;
  const int across = columns + 1;
  const uint32_t* pixels = mask.isNull() ? nullptr : mask->getPixels();
  const bool maskFits = pixels != nullptr && mask->getWidth() == across && mask->getHeight() == rows + 1;
  TextureCoordChannel* coords = mesh->getTextureCoordChannel(0);
  for (int j = 0; j <= rows; ++j) {
    for (int k = 0; k <= columns; ++k) {
      const int v = j * across + k;
      // Without its mask the picture fades in evenly, as through a black one.
      const float m = maskFits ? static_cast<float>(pixels[v] & 0xFFu) : 0.0f;
      // Full fading takes progress from 0 to 2: a mask value of 255 is fully bright at 1, while 0
      // only begins there. A value of 51 at progress 1.5 gives 0.7.
      const float grey = std::min(1.0f, std::max(0.0f, m / 255.0f - 1.0f + progress));
      const float phase = 3.0f * static_cast<float>(time) + static_cast<float>(k + 3 * j) / 9.0f;
      // The sway reaches one cell at black and vanishes at full brightness, so the finished
      // picture stands still.
      const float swing = 1.0f - grey;
      coords->getCoord(v).set(static_cast<float>(k) / columns + fastSin(phase) * swing / columns,
                              static_cast<float>(j) / rows + fastCos(phase) * swing / rows, 0.0f, 0.0f);
      mesh->getColor(v).set(grey, grey, grey, 1.0f);
    }
  }
  displayDirty = true;
}

void Effect11::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags) || mesh.isNull()) return;
  FullScreenDrawing::drawAdded(renderer, *mesh, texture.get(), displayDirty);
}
