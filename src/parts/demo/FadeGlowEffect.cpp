/*
 * Coarsens the frame into blocks: the whole part is captured in one texture, drawn shrunken into a
 * second, and the shrunken area is stretched back over the frame, multiplied by a pattern. The
 * steps must run in this order, as each reads what the one before drew. Both share one quad, so
 * each sets its corners and texture windows anew.
 */
#include "parts/demo/FadeGlowEffect.h"

#include <algorithm>

#include "effects/FullScreenDrawing.h"
#include "effects/ScreenQuad.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {
const Color kTransparentBlack(0.0f, 0.0f, 0.0f, 0.0f);
constexpr float kSmallestBorder = 1e-7f;

// The border of the shrunken picture's area in texture space at level g.
float border(float g) { return std::max(g / 2.0f, kSmallestBorder); }

void setFilters(Renderer* renderer, int filter) {
  renderer->setTextureState(0, TextureStateId::magFilter, filter);
  renderer->setTextureState(0, TextureStateId::minFilter, filter);
  renderer->setTextureState(0, TextureStateId::mipFilter, filter);
}
}  // namespace

void FadeGlowEffect::init() {
  quad = ScreenQuad::create(getRenderer(), 1, 2);
  sceneTarget = getRenderer()->createRenderTarget();
  shrinkTarget = getRenderer()->createRenderTarget();
  sceneTarget->resize(kTargetSize, kTargetSize);
  shrinkTarget->resize(kTargetSize, kTargetSize);
  pattern = rmTexture.getTexture("FADEGLOW");
  targetLevel = level = 0.0f;
}

// The width of blowUp's pattern window, 2k: at g = 0.5 the border is 0.25, giving half of
// kTargetSize.
float FadeGlowEffect::patternRepeats(float g) { return 2.0f * (0.5f - border(g)) * kTargetSize; }

void FadeGlowEffect::render(Renderable*, int passFlags) {
  // The level jumps to the target instead of approaching it, even while the layer is off.
  level = targetLevel;
  // drawPartInto renders the part in the second main pass, which drawsIn refuses, so this layer
  // does not re-enter itself.
  if (!drawsIn(passFlags) || quad.isNull()) return;
  Renderer* renderer = getRenderer();
  renderer->disableLights();
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  RefPtr<RenderTarget> frame = drawPartInto(sceneTarget.get());

  // Point filtering keeps the enlarged texels hard-edged; it is set after the part has drawn, so
  // the captured picture does not start out with it.
  setFilters(renderer, TextureStateValue::filterPoint);
  FullScreenDrawing view(renderer);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  shrink(level);
  blowUp(frame.get(), level);

  // Stage 1 is switched off again so that later drawing is not multiplied by the pattern.
  renderer->setTexture(1, nullptr);
  renderer->setTextureState(1, TextureStateId::colorOp, TextureStateValue::opDisable);
  renderer->setTextureState(1, TextureStateId::colorArg1, TextureStateValue::argTexture);
  renderer->setTextureState(1, TextureStateId::colorArg2, TextureStateValue::argCurrent);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  setFilters(renderer, TextureStateValue::filterLinear);
}

// The frame scaled by 1 - g about the centre, on a black surround.
void FadeGlowEffect::shrink(float g) {
  Renderer* renderer = getRenderer();
  // At g = 0.5 the quad spans -0.25 to 0.25, which is 0.25 to 0.75 in texture space, the area
  // blowUp reads.
  const float l = 0.5f - g / 2.0f;
  ScreenQuad::setCorners(*quad, -l, l, l, -l);
  ScreenQuad::setTextureWindow(*quad, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0);
  ScreenQuad::update(*quad);
  renderer->setTexture(0, sceneTarget.get());
  renderer->setTarget(shrinkTarget.get());
  renderer->clear(3, kTransparentBlack, 0, 1.0f);
  quad->renderMeshDisplay();
}

// The shrunken picture's area over the whole frame, one pattern cell per
// texel.
void FadeGlowEffect::blowUp(RenderTarget* frame, float g) {
  Renderer* renderer = getRenderer();
  const float p = border(g);
  // The window from k to -k is centred on 0, so the pattern stays fixed at the middle of the
  // screen as the level changes.
  const float k = (0.5f - p) * kTargetSize;
  ScreenQuad::setCorners(*quad, -0.5f, 0.5f, 0.5f, -0.5f);
  ScreenQuad::setTextureWindow(*quad, p, p, 1.0f - p, 1.0f - p, 0, 0);
  ScreenQuad::setTextureWindow(*quad, k, k, -k, -k, 0, 1);
  ScreenQuad::update(*quad);
  // The frame is set first because shrinkTarget cannot be sampled while it is still being drawn
  // into.
  renderer->setTarget(frame);
  renderer->setTexture(0, shrinkTarget.get());
  renderer->setTexture(1, pattern.get());
  renderer->setTextureState(1, TextureStateId::addressU, TextureStateValue::addressWrap);
  renderer->setTextureState(1, TextureStateId::addressV, TextureStateValue::addressWrap);
  renderer->setTextureState(1, TextureStateId::addressW, TextureStateValue::addressWrap);
  // The doubled product leaves a colour unchanged where the pattern is 0.5, darkens it below that
  // and brightens it above.
  renderer->setTextureState(1, TextureStateId::colorOp, TextureStateValue::opModulate2x);
  renderer->setTextureState(1, TextureStateId::colorArg1, TextureStateValue::argCurrent);
  renderer->setTextureState(1, TextureStateId::colorArg2, TextureStateValue::argTexture);
  renderer->clear(3, kTransparentBlack, 0, 1.0f);
  quad->renderMeshDisplay();
}
