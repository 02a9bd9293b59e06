/*
 * Ties the blending state to an object's lifetime: the constructor sets it and the destructor ends
 * it, on early returns too. The values put back are fixed, not those found on entry, so an inner
 * scope would switch blending off for the rest of an outer one.
 */
#include "effects/BlendedDrawing.h"

#include "rendering/RenderStateIds.h"
#include "rendering/Renderer.h"

const BlendedDrawing::Factors BlendedDrawing::additive{RenderStateValue::blendOne, RenderStateValue::blendOne};
const BlendedDrawing::Factors BlendedDrawing::transparent{RenderStateValue::blendSourceAlpha,
                                                          RenderStateValue::blendInverseSourceAlpha};

// The blend operation is not set here, so the draws use the current one.
BlendedDrawing::BlendedDrawing(Renderer* drawingRenderer, const Factors& factors) : renderer(drawingRenderer) {
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, factors.source);
  renderer->setRenderState(RenderStateId::destinationBlend, factors.destination);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  renderer->setDeferredMode(0);
}

BlendedDrawing::~BlendedDrawing() {
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
}
