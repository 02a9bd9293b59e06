/*
 * Turns note edges into a path index and, with the scene's time, into the camera placed at the
 * start of a render.
 */
#include "parts/demo/DemoScene.h"

#include "foundation/Color.h"
#include "foundation/Matrix.h"
#include "foundation/Vector.h"
#include "rendering/Renderer.h"

void DemoScene::lookAtCentre(const Vector& eye) {
  Matrix placement;
  placement.setLookAt(eye, Vector(0, 0, 0), Vector(0, 1, 0));
  getRenderer()->setCameraMatrix(placement);
}

void DemoScene::startFrameOnCameraPath(NoteStepper& camera, Vector (*eye)(int, double), int passFlags,
                                       const Color& background) {
  Renderer* renderer = getRenderer();
  renderer->disableLights();
  camera.follow(isNoteOn(NoteStepper::kCameraNote) != 0);
  // The note is followed in every pass, but a step shows only from a main pass on.
  if (isMainPass(passFlags)) lookAtCentre(eye(camera.getIndex(), time));
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->clear(7, background, 0, 1.0f);
}

bool NoteStepper::follow(bool noteDown) {
  bool stepped = (edge == Edge::press) ? (noteDown && !wasDown) : (!noteDown && wasDown);
  wasDown = noteDown;
  // With count 3, index 2 steps to (2 + 1) % 3 = 0; a count of 0 never reaches the modulo.
  if (stepped && count > 0) index = (index + 1) % count;
  return stepped;
}
