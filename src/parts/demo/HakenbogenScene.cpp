/*
 * Plays one animated object inside fog that is switched on just for its drawing. update passes the
 * object the scene's total time rather than a step, so startTimers gets the same clock and a
 * restart counts from the current time.
 */
#include "parts/demo/HakenbogenScene.h"

#include "rendering/Renderer.h"
#include "scene/RM_Object.h"

HakenbogenScene::HakenbogenScene(PartSTDFunctions* parentPart) : DemoScene(parentPart) {}

void HakenbogenScene::create() {
  time = 0.0;
  Renderer* renderer = getRenderer();
  object = rmObject.getObject("hakenbogen");
  object->startTimers(time);
  object->setLightsOn(true);
  fog = RefPtr<Effect20>(new Effect20(renderer));
  fog->init();
  fog->setActive(false);
  fog->setFogRange(kFogStart, kFogEnd);
  ambient = RefPtr<AmbientLight>(new AmbientLight(renderer, Color(0, 0, 0, 0)));
}

void HakenbogenScene::load() {
  update(0.0);
  render(nullptr, PassFlag::normal);
}

void HakenbogenScene::render(Renderable* requester, int passFlags) {
  Renderer* renderer = getRenderer();
  renderer->disableLights();
  if (restart.follow(isNoteOn(NoteStepper::kCameraNote) != 0)) object->startTimers(time);
  // A pass that is neither main nor glow clears nothing. If the object has no first camera, the
  // camera matrix set before stays in use.
  if (isMainPass(passFlags)) {
    RefPtr<OneCamera> camera = object->getOneCamera(0);
    if (!camera.isNull()) renderer->setCameraMatrix(camera->getMatrix());
    renderer->clear(7, fog->getFogColor(), 0, 1.0f);
  } else if ((passFlags & PassFlag::glow) != 0) {
    renderer->clear(7, Color(0, 0, 0, 1), 0, 1.0f);
  }
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::on);
  if (!glowOn) ambient->setColor(Color(1, 1, 1, 1));
  ambient->setEnabled(true);
  fog->setActive(true);
  fog->render(requester, passFlags);
  object->setLightsOn(true);
  object->render(Matrix());
  // The fog is rendered once more while inactive, so that its states do not stay on for what is
  // drawn next.
  fog->setActive(false);
  fog->render(requester, passFlags);
}

void HakenbogenScene::update(double dt) {
  time += dt;
  object->update(time);
}
