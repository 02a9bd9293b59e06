/*
 * Draws a shell of blended boxes with rings inside a circling view. create has to come first, as
 * the other steps use the effects it makes; update then advances the scene time from which render
 * takes the eye. load runs one zero step and one full render.
 */
#include "parts/demo/BubbleScene.h"

#include "foundation/MathFunctions.h"
#include "foundation/Matrix.h"
#include "parts/demo/BoxSphere.h"
#include "rendering/Renderer.h"

Vector BubbleScene::cameraEye(int i, double t) {
  const float s = static_cast<float>(t);
  // The mask wraps the index, so 4 is path 0 again. Heights run from 500 to 1000 above or below
  // the centre at 600 to the side, so the eye is at most about 1166 away, inside the 1400 sphere.
  switch (i & 3) {
    case 0:
      return Vector(-600.0f * fastSin(1.5f * s), 750.0f + 250.0f * fastSin(s), -600.0f * fastCos(1.5f * s));
    case 1:
      return Vector(-600.0f * fastSin(1.5f * s), -750.0f - 250.0f * fastSin(s), -600.0f * fastCos(1.5f * s));
    case 2:
      return Vector(-600.0f * fastSin(1.5f * s), 750.0f - 250.0f * fastSin(s), 600.0f * fastCos(1.5f * s));
    default:
      // The negated angle makes this path circle the opposite way to path 1.
      return Vector(-600.0f * fastSin(-1.5f * s), -750.0f - 250.0f * fastSin(s), -600.0f * fastCos(1.5f * s));
  }
}

void BubbleScene::create() {
  time = 0.0;
  rings = new Effect32(getRenderer());
  rings->init();
  rings->setActive(true);
  boxes = BoxSphere::createBoxes(getRenderer(), "bubble");
  camera.setIndex(0);
}

void BubbleScene::load() {
  update(0.0);
  render(nullptr, PassFlag::normal);
}

void BubbleScene::update(double dt) {
  time += dt;
  rings->update(dt);
  boxes->update(dt);
}

void BubbleScene::render(Renderable* requester, int passFlags) {
  startFrameOnCameraPath(camera, cameraEye, passFlags, Color(0.04f, 0.08f, 0.2f, 1.0f));
  Renderer* renderer = getRenderer();
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  // A source of 0.5 over 0.5 gives 0.5 + 0.5 * (1 - 0.5) = 0.75, so overlapping boxes brighten
  // without passing 1.
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendInverseSourceColor);
  renderer->setDeferredMode(0);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  boxes->render(requester, passFlags);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendOne);

  renderer->setDeferredMode(1);
  rings->render(requester, passFlags);
  renderGlow(requester, passFlags);
}
