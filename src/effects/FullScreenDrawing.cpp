/*
 * Replaces the renderer's frustum for the life of an object and puts it back in the destructor;
 * drawAdded uses such an object to add one picture to the frame.
 */
#include "effects/FullScreenDrawing.h"

#include "effects/BlendedDrawing.h"
#include "rendering/Renderer.h"
#include "scene/Mesh.h"

Frustum FullScreenDrawing::orthographicFrustum() {
  Frustum frustum(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1000.0f, true);
  frustum.setKeepAspect(false);
  return frustum;
}

// The old frustum is copied in the initialiser list, before the body replaces it. Matrix 0 is not
// kept, so later drawing must set its own.
FullScreenDrawing::FullScreenDrawing(Renderer* drawingRenderer)
    : renderer(drawingRenderer), kept(drawingRenderer->getFrustum()) {
  renderer->setObjectTransform(renderer->getCameraMatrix(), 0);
  renderer->setFrustum(orthographicFrustum());
}

FullScreenDrawing::~FullScreenDrawing() { renderer->setFrustum(kept); }

void FullScreenDrawing::drawAdded(Renderer* renderer, Mesh& mesh, BaseTexture* picture, bool& displayDirty) {
  // Both scope objects end at the closing brace, in reverse order.
  FullScreenDrawing view(renderer);
  BlendedDrawing additive(renderer, BlendedDrawing::additive);
  renderer->setTexture(0, picture);
  renderer->setTextureState(0, TextureStateId::addressU, TextureStateValue::addressWrap);
  renderer->setTextureState(0, TextureStateId::addressV, TextureStateValue::addressWrap);
  if (displayDirty) {
    displayDirty = false;
    mesh.updateDisplay(false, true, true, true);
  }
  mesh.renderMeshDisplay();
  renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareLessEqual);
}
