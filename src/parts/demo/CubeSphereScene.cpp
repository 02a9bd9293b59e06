/*
 * Shows a cloud of cubes from a circling camera, with a held note switching the cloud to its
 * pulsing form. create makes the cloud that update and render rely on, and update moves the time
 * that places the camera. load does a zero step and one normal render.
 */
#include "parts/demo/CubeSphereScene.h"

#include "parts/demo/SceneCamera.h"
#include "rendering/Renderer.h"

namespace {
// Target, depth and stencil.
constexpr int kClearAll = 7;
}  // namespace

CubeSphereScene::CubeSphereScene(PartSTDFunctions* parentPart)
    : DemoScene(parentPart), camera(SceneCamera::kCirclingPaths, NoteStepper::Edge::press) {}

void CubeSphereScene::create() {
  time = 0.0;
  cubeCloud = new Effect24(getRenderer());
  cubeCloud->init();
  cubeCloud->setActive(true);
  camera.setIndex(0);
}

void CubeSphereScene::render(Renderable* requester, int passFlags) {
  Renderer* renderer = getRenderer();
  renderer->disableLights();
  camera.follow(isNoteOn(NoteStepper::kCameraNote) != 0);
  const bool mainPass = isMainPass(passFlags);
  // Other passes leave the camera as it is, though the path index still follows the note in each
  // of them.
  if (mainPass) {
    lookAtCentre(SceneCamera::circlingEye(camera.getIndex(), static_cast<float>(time)));
  }
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  const bool pulse = isNoteOn(kPulseNote) != 0;
  if (pulse || mainPass || (passFlags & PassFlag::glow) != 0) {
    renderer->clear(kClearAll, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f);
  }
  // Set at each render, so releasing the note returns the cloud to its usual form.
  cubeCloud->setGlowPass(pulse);
  cubeCloud->render(requester, passFlags);
}

void CubeSphereScene::update(double dt) {
  time += dt;
  cubeCloud->update(dt);
}

void CubeSphereScene::load() {
  update(0.0);
  render(nullptr, PassFlag::normal);
}
