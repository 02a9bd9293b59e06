/*
 * Writes the smoothed level into the quad's colour, refreshes its display data and draws it
 * additively, so a level of 0.5 adds half of full white.
 */
#include "parts/demo/FlashEffect.h"

#include "effects/BlendedDrawing.h"
#include "effects/FullScreenDrawing.h"
#include "effects/ScreenQuad.h"
#include "rendering/Renderer.h"

void FlashEffect::init() {
  quad = ScreenQuad::create(getRenderer());
  targetLevel = level = 0.0f;
}

void FlashEffect::render(Renderable*, int passFlags) {
  approachTarget();
  if (!drawsIn(passFlags) || quad.isNull()) return;
  Renderer* renderer = getRenderer();
  quad->getColor(0).set(level, level, level, 1.0f);
  quad->updateDisplay(false, true, false, false);
  FullScreenDrawing view(renderer);
  BlendedDrawing additive(renderer, BlendedDrawing::additive);
  // Without a texture the quad's colour alone is added.
  renderer->setTexture(0, nullptr);
  quad->renderMeshDisplay();
}
