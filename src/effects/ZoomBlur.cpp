/*
 * Draws the current target's own picture back over itself as a stack of additive layers, each with
 * a smaller and dimmer texture window. The controllers are read at each render, so changes act at
 * once, and the layer quads are rewritten before the single draw.
 */
#include "effects/ZoomBlur.h"

#include "app/ControllerValues.h"
#include "app/MidiAssignments.h"
#include "effects/BlendedDrawing.h"
#include "effects/FullScreenDrawing.h"
#include "effects/ScreenQuad.h"
#include "rendering/RenderTarget.h"
#include "rendering/Renderer.h"

namespace {
constexpr float kOff = 1e-7f;
}  // namespace

ZoomBlur::ZoomBlur(Renderer* blurRenderer) : renderer(blurRenderer) {}

// The layers are the quads of one mesh, rewritten and drawn together.
void ZoomBlur::init(int layerCount) {
  layers = layerCount;
  if (layers > 0) quad = ScreenQuad::create(renderer, layers);
  zoomStart = 0.0f;
  zoomEnd = 0.0f;
}

void ZoomBlur::render(Renderable*, int passFlags) {
  const float strength = controllerTable.get(MidiAssignments::kZoomStrengthController);
  // A missing quad means init was not called or got no layers; leaving here also keeps the
  // divisions by layers below from meeting zero.
  if (strength <= kOff || (passFlags & PassFlag::normal) == 0 || quad.isNull()) return;
  const float depth = controllerTable.get(MidiAssignments::kZoomDepthController);
  // A controller at 0.5 gives no shift; the ends of a 0 to 1 range give -0.05 and +0.05.
  shiftX = (controllerTable.get(MidiAssignments::kZoomCentreXController) - 0.5f) / 10.0f;
  shiftY = (controllerTable.get(MidiAssignments::kZoomCentreYController) - 0.5f) / 10.0f;

  RefPtr<RenderTarget> frame = renderer->getTarget();
  // Copied before drawing, because the layers go into this same target.
  frame->buildTextureFromTarget();
  FullScreenDrawing view(renderer);
  BlendedDrawing blended(renderer, BlendedDrawing::additive);
  renderer->setTexture(0, frame.get());
  for (int i = 0; i < layers; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(layers);
    // With depth 1 and 4 layers, layer 3 has f = 0.75 and s = 0.15, so its unshifted window runs
    // from 0.15 to 0.85. Its brightness at strength 0.5 is 0.125, against 0.5 for layer 0.
    const float s = zoomStart + (0.2f * depth + zoomEnd - zoomStart) * f;
    const float b = 4.0f * strength * (1.0f - f) / static_cast<float>(layers);
    const float dx = f * shiftX, dy = f * shiftY;
    ScreenQuad::setTextureWindow(*quad, s - dx, s + dy, 1.0f - s - dx, 1.0f - s + dy, i);
    ScreenQuad::setColor(*quad, Color(b, b, b, 1.0f), i);
  }
  ScreenQuad::update(*quad);
  quad->renderMeshDisplay();
  // The frame's copy stays bound on stage 0 until its wrapper goes.
}
