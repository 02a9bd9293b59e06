/*
 * Draws a rippling grid and a closed tube before a backdrop, with notes switching each of them.
 * create must run first, since the other methods use its objects directly. update moves both
 * effects and the clock that carries the camera along its path, whether or not the notes show
 * them.
 */
#include "parts/demo/RippleGridScene.h"

#include "parts/demo/SceneCamera.h"
#include "rendering/Renderer.h"

namespace {
constexpr int kClearTargetAndDepth = 3;
const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
}  // namespace

RippleGridScene::RippleGridScene(PartSTDFunctions* parentPart)
    : DemoScene(parentPart), camera(SceneCamera::kCirclingPaths, NoteStepper::Edge::press) {}

void RippleGridScene::create() {
  Renderer* renderer = getRenderer();
  time = 0.0;
  backdrop.create(renderer);
  rippleGrid = new Effect21(renderer);
  rippleGrid->init();
  rippleGrid->setActive(false);
  closedTube = new Effect30(renderer);
  closedTube->init();
  closedTube->setActive(true);
  light = new DirectionalLight(renderer);
  ambient = new AmbientLight(renderer, Color(0.0f, 0.0f, 0.0f, 0.0f));
  camera.setIndex(0);
}

void RippleGridScene::render(Renderable* requester, int passFlags) {
  Renderer* renderer = getRenderer();
  renderer->disableLights();
  camera.follow(isNoteOn(NoteStepper::kCameraNote) != 0);
  if (isMainPass(passFlags)) {
    lookAtCentre(SceneCamera::circlingEye(camera.getIndex(), static_cast<float>(time)));
  }
  renderer->clear(kClearTargetAndDepth, Color(0.0f, 0.0f, 0.0f, 0.0f), 0, 1.0f);
  const bool background = isNoteOn(kBlackNote) == 0;
  // The fog is switched together with the backdrop, so that neither is left on while the black
  // note is held.
  backdrop.getFog()->setActive(background);
  if (background) backdrop.render(requester, passFlags);
  // Set anew in each render, which replaces the inactive state from create: the grid shows unless
  // its note is on.
  rippleGrid->setActive(isNoteOn(kHideGridNote) == 0);
  rippleGrid->render(requester, passFlags);

  // Lighting comes on only after the backdrop and grid are drawn, so these lights reach the tube
  // and what follows it.
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::on);
  light->setColor(kWhite);
  light->setSpecularColor(kWhite);
  light->setIntensity(kKeyIntensity);
  light->setDirection(Vector(0.0f, 0.0f, 1.0f).getNormalized());
  light->setEnabled(true);
  ambient->setColor(kWhite);
  ambient->setEnabled(true);
  if (isNoteOn(kTubeNote) != 0) closedTube->render(requester, passFlags);
  renderGlow(requester, passFlags);
}

void RippleGridScene::update(double dt) {
  time += dt;
  closedTube->update(dt);
  rippleGrid->update(dt);
}

void RippleGridScene::load() {
  update(0.0);
  // The tube is drawn once even while kTubeNote is off, so its display is
  // shaped before the first shown frame.
  closedTube->update(0.0);
  closedTube->render(nullptr, PassFlag::normal);
  render(nullptr, PassFlag::normal);
}
