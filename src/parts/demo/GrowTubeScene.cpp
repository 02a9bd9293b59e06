/*
 * Draws in a fixed order: the flare unlit on the cleared frame, then the tubes with the three
 * lights on, then the glow. update moves the flare and the clock but only notes the frame time for
 * the tubes, which render steps itself. create has to run before update, render or load.
 */
#include "parts/demo/GrowTubeScene.h"

#include "parts/demo/SceneCamera.h"
#include "rendering/Renderer.h"

namespace {
// Target, depth and stencil.
constexpr int kClearAll = 7;

struct LightSetting {
  Color colour;
  Vector direction;
};
const LightSetting kLights[3] = {
    {Color(1.0f, 0.0f, 0.0f, 1.0f), Vector(1.0f, 0.0f, 0.0f)},
    {Color(0.0f, 1.0f, 0.0f, 1.0f), Vector(0.0f, -1.0f, 0.0f)},
    {Color(0.0f, 0.0f, 1.0f, 1.0f), Vector(0.0f, 0.0f, 1.0f)},
};
}  // namespace

GrowTubeScene::GrowTubeScene(PartSTDFunctions* parentPart)
    : DemoScene(parentPart), camera(SceneCamera::kCirclingPaths, NoteStepper::Edge::release) {}

void GrowTubeScene::create() {
  Renderer* renderer = getRenderer();
  time = 0.0;
  flare = new Effect1(renderer);
  flare->init();
  flare->setActive(true);
  for (int i = 0; i < kTubes; ++i) {
    RefPtr<Effect40> tube(new Effect40(renderer));
    // The four tubes get 0, 0.25, 0.5 and 0.75; without the casts the integer division would give
    // 0 for each.
    tube->init(static_cast<float>(i) / static_cast<float>(kTubes));
    tube->setActive(true);
    tubes.add(tube);
  }
  for (const LightSetting& setting : kLights) {
    RefPtr<DirectionalLight> light(new DirectionalLight(renderer));
    light->setColor(setting.colour);
    light->setSpecularColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    light->setIntensity(1.0f);
    light->setDirection(setting.direction.getNormalized());
    light->setEnabled(true);
    lights.add(light);
  }
  camera.setIndex(0);
  lastDt = 0.0f;
}

void GrowTubeScene::update(double dt) {
  time += dt;
  flare->update(dt);
  lastDt = static_cast<float>(dt);
}

void GrowTubeScene::render(Renderable* requester, int passFlags) {
  Renderer* renderer = getRenderer();
  for (int i = 0; i < tubes.getCount(); ++i) tubes[i]->update(static_cast<double>(lastDt));
  renderer->disableLights();
  camera.follow(isNoteOn(NoteStepper::kCameraNote) != 0);
  // Other passes keep the camera matrix that is already set. After 14 seconds of scene time the
  // path time u is 2.
  if (isMainPass(passFlags)) {
    const float u = static_cast<float>(time) / kCameraSlowdown;
    lookAtCentre(SceneCamera::circlingEye(camera.getIndex(), u));
  }
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->clear(kClearAll, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f);
  flare->render(requester, passFlags);
  // render begins by disabling the lights, so they are enabled again here before updateLights.
  for (int i = 0; i < lights.getCount(); ++i) lights[i]->setEnabled(true);
  renderer->updateLights();
  for (int i = 0; i < tubes.getCount(); ++i) tubes[i]->render(requester, passFlags);
  renderGlow(requester, passFlags);
}

void GrowTubeScene::load() {
  // The zero step leaves lastDt at 0, so the render that follows does not advance the tubes.
  update(0.0);
  render(nullptr, PassFlag::normal);
}
