/*
 * Keeps a fog colour and range and writes them into the renderer's states at each render while
 * active. Changes made through the setters therefore show only from the next render on. The time
 * is advanced but does not influence the fog.
 */
#include "effects/Effect20.h"

#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

Effect20::Effect20(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect20::init() {
  time = 0.0;
  fogColor.set(0.3f, 0.5f, 0.6f, 1.0f);
  fogStart = 2000.0f;
  fogEnd = 3000.0f;
}

void Effect20::update(double dt) { advance(dt); }

void Effect20::setFogRange(float start, float end) {
  fogStart = start;
  fogEnd = end;
}

void Effect20::getFogRange(float* start, float* end) const {
  *start = fogStart;
  *end = fogEnd;
}

void Effect20::render(Renderable*, int passFlags) {
  if (!renderer->getDeviceCaps()->fogVertex) return;
  if (!active) {
    renderer->setRenderState(RenderStateId::fog, RenderStateValue::off);
    return;
  }
  const bool glowPass = (passFlags & PassFlag::glow) != 0;
  renderer->setRenderState(RenderStateId::fog, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::fogColor, glowPass ? 0 : static_cast<int>(fogColor.toARGB()));
  renderer->setRenderState(RenderStateId::fogVertexMode, RenderStateValue::fogLinear);
  renderer->setRenderState(RenderStateId::rangeFog, RenderStateValue::off);
  // The render state takes an integer but is read as a float, so the bit pattern is passed;
  // converting the value 2000 to an integer would give a different distance.
  renderer->setRenderState(RenderStateId::fogStart, static_cast<int>(floatBits(fogStart)));
  renderer->setRenderState(RenderStateId::fogEnd, static_cast<int>(floatBits(fogEnd)));
}
