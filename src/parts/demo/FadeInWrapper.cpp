/*
 * Draws the picture at the smoothed level and sets the state it needs around that draw. update
 * steps the effect's clock only while the layer is enabled, and render hands it the level as
 * progress. init has to run before both, since it creates the effect they use.
 */
#include "parts/demo/FadeInWrapper.h"

#include "foundation/Matrix.h"
#include "rendering/Renderer.h"

void FadeInWrapper::init(const String& picture, bool blendingOn) {
  fadeIn = RefPtr<Effect11>(new Effect11(getRenderer()));
  fadeIn->init(picture, "einblend1");
  targetLevel = level = 0.0f;
  blending = blendingOn;
}

void FadeInWrapper::update(double dt) {
  if (!enabled) return;
  time += dt;
  fadeIn->update(dt);
}

void FadeInWrapper::render(Renderable* requester, int passFlags) {
  // Comes before the pass test, so the level also follows its target in renders that draw nothing.
  approachTarget();
  if (!drawsIn(passFlags)) return;
  Renderer* renderer = getRenderer();
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  if (!blending) {
    renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
    // Blending is set off before the state is locked, and stays locked until the picture is drawn.
    renderer->setRenderStateEnabled(RenderStateId::alphaBlend, false);
  }
  const Matrix camera = renderer->getCameraMatrix();
  renderer->setCameraMatrix(Matrix());
  renderer->setObjectTransform(Matrix(), 0);
  renderer->setRenderState(RenderStateId::fog, RenderStateValue::off);
  fadeIn->setProgress(level);
  fadeIn->render(requester, passFlags);
  if (!blending) renderer->setRenderStateEnabled(RenderStateId::alphaBlend, true);
  renderer->setCameraMatrix(camera);
}
