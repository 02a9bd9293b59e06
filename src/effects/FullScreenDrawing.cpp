#include "effects/FullScreenDrawing.h"

#include "rendering/Renderer.h"

Frustum FullScreenDrawing::orthographicFrustum() {
  Frustum frustum(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1000.0f, true);
  frustum.setKeepAspect(false);
  return frustum;
}

FullScreenDrawing::FullScreenDrawing(Renderer* drawingRenderer)
    : renderer(drawingRenderer), kept(drawingRenderer->getFrustum()) {
  renderer->setObjectTransform(renderer->getCameraMatrix(), 0);
  renderer->setFrustum(orthographicFrustum());
}

FullScreenDrawing::~FullScreenDrawing() { renderer->setFrustum(kept); }
