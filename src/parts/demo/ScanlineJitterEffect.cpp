/*
 * Redraws the part into a small target, then adds that picture over the frame through a grid whose
 * texture coordinates tear scatters again for each drawing. init builds the grid and the target
 * and has to run first; without a mesh, render stops before drawing. The level reaches the screen
 * as vertex colour, so at level 0 the addition is black.
 */
#include "parts/demo/ScanlineJitterEffect.h"

#include "effects/BlendedDrawing.h"
#include "effects/FullScreenDrawing.h"
#include "effects/ScreenGrid.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

void ScanlineJitterEffect::init() {
  columns = 2;
  rows = 64;
  halfWidth = halfHeight = 0.5f;
  uvScale = 1.0f;
  depth = 50.0f;
  mesh = ScreenGrid::build({columns, rows, halfWidth, halfHeight, depth, uvScale, 1, true});
  mesh->createMeshDisplay(getRenderer(), true);
  target = getRenderer()->createRenderTarget();
  target->resize(kTargetSize, kTargetSize);
  targetLevel = level = 0.0f;
}

// Rows hold columns + 1 = 3 vertices, so row 1, column 2 is vertex 1 * 3 + 2 = 5.
void ScanlineJitterEffect::tear() {
  TextureCoordChannel* coords = mesh->getTextureCoordChannel(0);
  const int across = columns + 1;
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c < across; ++c) {
      const int v = r * across + c;
      const float jitter = randomFloat() * kMostJitter;
      mesh->getColor(v).set(level, level, level, 1.0f);
      coords->getCoord(v).set(static_cast<float>(c) / static_cast<float>(columns) - jitter,
                              static_cast<float>(r) / static_cast<float>(rows), 0.0f, 0.0f);
    }
  }
  mesh->updateDisplay(false, true, true, true);
}

void ScanlineJitterEffect::render(Renderable*, int passFlags) {
  // Comes before the pass test, so it runs in passes that draw nothing too.
  approachTarget();
  if (!drawsIn(passFlags) || mesh.isNull()) return;
  Renderer* renderer = getRenderer();
  RefPtr<RenderTarget> frame = drawPartInto(target.get());
  renderer->setTarget(frame.get());

  FullScreenDrawing view(renderer);
  BlendedDrawing additive(renderer, BlendedDrawing::additive);
  renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareAlways);
  renderer->setTexture(0, target.get());
  tear();
  mesh->renderMeshDisplay();
  renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareLessEqual);
}
