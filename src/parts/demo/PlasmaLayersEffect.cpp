/*
 * Computes a plasma once in init, stores it as the alpha of an evenly grey texture, and in render
 * uses it as a stencil for darkening the frame. The smoothed level picks the alpha test through
 * alphaTestAt, and the time from update only sways the copies. init must come before drawing;
 * without the quad, render stops after smoothing the level.
 */
#include "parts/demo/PlasmaLayersEffect.h"

#include <algorithm>

#include "effects/FullScreenDrawing.h"
#include "effects/ScreenQuad.h"
#include "foundation/MathFunctions.h"
#include "foundation/Matrix.h"
#include "rendering/Renderer.h"

namespace {
// The factor by which one copy darkens the frame; where all five overlap about 0.05 of the
// brightness is left.
constexpr float kShade = 0.55f;
}

int PlasmaLayersEffect::sampleAt(int x, int y) {
  const float fx = static_cast<float>(x) / kSize * 21.0f;
  const float fy = static_cast<float>(y) / kSize * 21.0f;
  const float a = fastSin(3.4f * fx + 1.5f * fy + fastCos(2.3f * fx + 1.2f * fy));
  const float b = fastCos(1.3f * fx + 2.2f * fy + fastSin(1.4f * fx + 3.5f * fy));
  // Brings the sum of two waves from -2..2 to 0..1.
  const float v = ((a + b) / 2.0f + 1.0f) / 2.0f;
  const float dx = static_cast<float>(x - kSize / 2) / kSize, dy = static_cast<float>(y - kSize / 2) / kSize;
  // The distance from the centre is 0 at (256, 256) and about 0.71 in the corner (0, 0), so
  // samples stay near 46340 at most and the centre has alpha 0.
  const float r = squareRoot(dx * dx + dy * dy);
  return static_cast<int>(v * r * 65535.0f);
}

void PlasmaLayersEffect::init() {
  quad = ScreenQuad::create(getRenderer());
  targetLevel = level = 0.0f;
  width = height = kSize;
  samples.setCount(width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) samples[y * width + x] = sampleAt(x, y);
  }
  texture = getRenderer()->createTexture();
  texture->create(width, height, false, defaultTextureFormat);
  RefPtr<Image> top = texture->getImage(0);
  if (!top.isNull()) {
    uint32_t* pixels = top->getPixels();
    const int count = std::min(top->getWidth() * top->getHeight(), width * height);
    for (int i = 0; i < count; ++i) {
      const float alpha = std::min(1.0f, std::max(0.0f, static_cast<float>(samples[i]) / 65536.0f));
      pixels[i] = Color(kShade, kShade, kShade, alpha).toARGB();
    }
  }
  texture->finalize();
}

void PlasmaLayersEffect::update(double dt) {
  if (enabled) time += dt;
}

PlasmaLayersEffect::AlphaTest PlasmaLayersEffect::alphaTestAt(float c) {
  // At 0.3 alphas up to 38 pass. At 0.5 the test turns round with reference 0, so everything but
  // alpha 0 passes; at 0.75 only alphas above 63 do. The reference ends at 127, so the strongest
  // parts still darken at level 1.
  if (c < 0.5f) return {RenderStateValue::compareLessEqual, static_cast<int>(c * 0.5f * 255.0f)};
  return {RenderStateValue::compareGreater, static_cast<int>((c - 0.5f) * 255.0f)};
}

void PlasmaLayersEffect::render(Renderable*, int passFlags) {
  approachTarget();
  if (!drawsIn(passFlags) || quad.isNull()) return;
  Renderer* renderer = getRenderer();
  FullScreenDrawing view(renderer);
  const Matrix camera = renderer->getCameraMatrix();
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaTest, RenderStateValue::on);
  // Zero times the source plus the frame times the source colour: the quad adds no light of its
  // own and only scales what is there.
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendZero);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendSourceColor);
  const AlphaTest test = alphaTestAt(level);
  renderer->setRenderState(RenderStateId::alphaReference, test.reference);
  renderer->setRenderState(RenderStateId::alphaFunction, test.function);
  renderer->setDeferredMode(0);
  renderer->setTexture(0, texture.get());
  const float t = static_cast<float>(time);
  for (int i = 0; i < kCopies; ++i) {
    // Each copy runs a third of a radian ahead of the one before, so they sway apart instead of as
    // one block. The tilt reaches 0.4 radians, about 23 degrees, either way.
    const float phase = t + static_cast<float>(i) / 3.0f;
    Matrix placement, tiltX, tiltY;
    placement.scale(0.2f * static_cast<float>(i) + 1.0f);
    tiltX.setRotationX(0.4f * fastSin(phase));
    tiltY.setRotationY(0.4f * fastCos(phase));
    renderer->setObjectTransform(placement * tiltX * tiltY * camera, 0);
    quad->renderMeshDisplay();
  }
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::alphaTest, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setDeferredMode(1);
}
