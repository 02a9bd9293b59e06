/*
 * Draws the sky box with its fog, then the wavy tubes, then the glow, from an eye computed out of
 * the scene time. create has to run first, as the other methods use the tubes without a check. The
 * time advances in update whether or not the tubes are active.
 */
#include "parts/demo/WavyTubeScene.h"

#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

WavyTubeScene::WavyTubeScene(PartSTDFunctions* parentPart)
    : DemoScene(parentPart), camera(kCameraPositions, NoteStepper::Edge::press) {}

void WavyTubeScene::create() {
  Renderer* renderer = getRenderer();
  time = 0.0;
  backdrop.create(renderer);
  wavyTubes = new Effect34(renderer);
  wavyTubes->init();
  wavyTubes->setActive(false);
  camera.setIndex(0);
}

// Index 3 mirrors 1 in x, and an index outside 1 to 4 takes the default path. The moving heights
// run from 1000 to 2000 above the centre, or the same range below it.
Vector WavyTubeScene::eye(int index, float t) {
  const float turn = 1.5f * t;
  const float below = -1500.0f - 500.0f * fastSin(t);
  switch (index) {
    case 1:
    case 4: return Vector(-2000.0f * fastSin(turn), below, -2000.0f * fastCos(turn));
    case 2: return Vector(-400.0f, -1000.0f, -2000.0f);
    case 3: return Vector(-2000.0f * fastSin(-turn), below, -2000.0f * fastCos(turn));
    default: return Vector(-2000.0f * fastSin(turn), 1500.0f + 500.0f * fastSin(t), -2000.0f * fastCos(turn));
  }
}

void WavyTubeScene::render(Renderable* requester, int passFlags) {
  Renderer* renderer = getRenderer();
  renderer->disableLights();
  camera.follow(isNoteOn(NoteStepper::kCameraNote) != 0);
  if (isMainPass(passFlags)) lookAtCentre(eye(camera.getIndex(), static_cast<float>(time)));
  // Set before the backdrop draws, so the note takes effect in the same frame.
  backdrop.getFog()->setActive(isNoteOn(kNoFogNote) == 0);
  backdrop.render(requester, passFlags);
  wavyTubes->setActive(true);
  wavyTubes->render(requester, passFlags);
  renderGlow(requester, passFlags);
}

void WavyTubeScene::update(double dt) {
  time += dt;
  backdrop.getFog()->update(dt);
  wavyTubes->update(dt);
}

void WavyTubeScene::load() {
  update(0.0);
  render(nullptr, PassFlag::normal);
}
