/*
 * Turns mouse travel into a zoom, an orbit and an object turn. The button handlers only record
 * where a drag started and the value it started from; follow, run through navigate, computes the
 * new value from that base plus the travel since, so the result does not depend on how many mouse
 * events arrived in between.
 */
#include "parts/MouseNavigation.h"

#include "foundation/SettingsReader.h"
#include "rendering/Renderer.h"
#include "scene/MeshContainer.h"

namespace {

// About y by `first`, then about x by `second`.
Matrix turnAboutYThenX(float first, float second) {
  Matrix turn;
  turn.setRotationY(first);
  Matrix aboutX;
  aboutX.setRotationX(second);
  turn *= aboutX;
  return turn;
}

}  // namespace

void MouseNavigation::mouseMove(float x, float y) {
  mouseX = x;
  mouseY = y;
}

void MouseNavigation::mouseLeft(bool released) {
  leftDown = !released;
  if (!released) {
    leftPressX = mouseX;
    leftPressY = mouseY;
    zoomAtPress = zoom;
    return;
  }
  // The orbit restarts from here, so travel made while the button was down does not swing the
  // camera on release.
  releaseX = mouseX;
  releaseY = mouseY;
  orbitBaseX = orbitX;
  orbitBaseY = orbitY;
}

void MouseNavigation::mouseMiddle(bool released) { middleDown = !released; }

void MouseNavigation::mouseRight(bool released) {
  rightDown = !released;
  if (!released) {
    rightPressX = mouseX;
    rightPressY = mouseY;
    turnBaseX = turnX;
    turnBaseY = turnY;
    return;
  }
  releaseX = mouseX;
  releaseY = mouseY;
  orbitBaseX = orbitX;
  orbitBaseY = orbitY;
}

void MouseNavigation::follow(float scaleX, float scaleY, float scaleZ) {
  if (leftDown) {
    // With a press at y 0.5, zoom 1 and scaleZ 2, a mouse at y 0.75 gives 0.25 * 2 + 1 = 1.5.
    zoom = (mouseY - leftPressY) * scaleZ + zoomAtPress;
    if (zoom < kSmallestZoom) zoom = kSmallestZoom;
  }
  if (rightDown) {
    turnX = (mouseX - rightPressX) * scaleX + turnBaseX;
    turnY = (mouseY - rightPressY) * scaleY + turnBaseY;
  }
  if (!leftDown && !rightDown) {
    orbitX = (mouseX - releaseX) * scaleX + orbitBaseX;
    orbitY = (mouseY - releaseY) * scaleY + orbitBaseY;
  }
}

Matrix MouseNavigation::cameraMatrix(const Vector& centre, float radius) const {
  Matrix camera = turnAboutYThenX(orbitX, orbitY);
  camera.setPosition(0.0f, 0.0f, radius * zoom);
  // Inverting turns the offset along z into a point that far from the origin on the orbit; the
  // centre is added afterwards, so the orbit runs about it.
  camera.invert();
  camera.setPosition(camera.getPosition() + centre);
  return camera;
}

Matrix MouseNavigation::objectTurn() const { return turnAboutYThenX(turnX, turnY); }

void MouseNavigation::navigate(Renderer* renderer, MeshContainer& scene) {
  SettingsReader& settings = runSettings();
  follow(settings.readNumber(SettingKey::mouseScaleX), settings.readNumber(SettingKey::mouseScaleY),
         settings.readNumber(SettingKey::mouseScaleZ));
  const MeshBounds& bounds = scene.getBounds();
  renderer->setCameraMatrix(cameraMatrix(bounds.centre, bounds.radius));
}
