/*
 * Brackets a group of draws with fixed renderer state, so `begin` and `end` must be called as a
 * pair on the same renderer. Nothing is saved: `end` sets its own values, whatever was current
 * before `begin`.
 */
#include "effects/AdditiveDrawing.h"

#include "rendering/RenderStateIds.h"
#include "rendering/Renderer.h"

void AdditiveDrawing::begin(Renderer* renderer) {
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::blendOperation, RenderStateValue::blendAdd);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  renderer->setDeferredMode(0);
}

// The source and destination factors stay at ONE, so later blended draws must set their own.
void AdditiveDrawing::end(Renderer* renderer) {
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::blendOperation, RenderStateValue::blendAdd);
  renderer->setDeferredMode(1);
}
