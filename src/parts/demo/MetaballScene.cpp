/*
 * Owns three effects and a note-stepped camera; create must run before load, update or render,
 * which use the effects directly, and render clears first, then draws fog, tube and metaballs in
 * that order and the glow last.
 */
#include "parts/demo/MetaballScene.h"

#include "foundation/Matrix.h"
#include "rendering/Renderer.h"

Vector MetaballScene::cameraEye(int i) {
  static const Vector eyes[4] = {Vector(0, 0, -300), Vector(0, 30, -300), Vector(0, 0, 300), Vector(0, -30, 300)};
  // The mask keeps the two low bits, so index 5 gives position 1 and no index leaves the table.
  return eyes[i & 3];
}

void MetaballScene::create() {
  time = 0.0;
  metaballs = new Effect9(getRenderer());
  metaballs->init();
  metaballs->setActive(true);
  fog = new Effect20(getRenderer());
  fog->init();
  fog->setActive(true);
  spikyTube = new Effect23(getRenderer());
  spikyTube->init();
  spikyTube->setActive(true);
  camera.setIndex(0);
}

void MetaballScene::load() {
  // A step of zero runs the effects' update before the first draw without moving the clock.
  update(0.0);
  render(nullptr, PassFlag::normal);
}

void MetaballScene::update(double dt) {
  time += dt;
  metaballs->update(dt);
  fog->update(dt);
  spikyTube->update(dt);
}

void MetaballScene::render(Renderable* requester, int passFlags) {
  Renderer* renderer = getRenderer();
  renderer->disableLights();
  camera.follow(isNoteOn(NoteStepper::kCameraNote) != 0);
  if (isMainPass(passFlags)) {
    lookAtCentre(cameraEye(camera.getIndex()));
  }
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  const bool normalBit = (passFlags & PassFlag::normal) != 0;
  renderer->clear(7, normalBit ? fog->getFogColor() : Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f);
  fog->render(requester, passFlags);
  spikyTube->render(requester, passFlags);
  metaballs->render(requester, passFlags);
  renderGlow(requester, passFlags);
}
