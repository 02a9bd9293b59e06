/*
 * Draws a sphere of boxes and, inside it, one object whose place is computed from the scene time.
 * create builds both effects and has to run before load, update or render. render starts the frame
 * on the camera path, draws the boxes and the object, and leaves the glow to the end because it
 * works on the finished picture.
 */
#include "parts/demo/UfoScene.h"

#include "foundation/MathFunctions.h"
#include "parts/demo/BoxSphere.h"
#include "parts/demo/BubbleScene.h"
#include "rendering/Renderer.h"

namespace {
constexpr float kPi = 3.1415927f;
}  // namespace

Vector UfoScene::cameraEye(int i, double t) {
  // The bubble scene's paths, the third replaced by a fixed point.
  if ((i & 3) == 2) return Vector(-200.0f, -500.0f, -1000.0f);
  return BubbleScene::cameraEye(i, t);
}

// The x and y turns swing by up to half a turn either way, while the z turn keeps growing, one
// full turn in 5.67 * 4.5, about 25.5 seconds. Each coordinate of the position stays within 100
// units of the centre.
Matrix UfoScene::objectPlacement(double t) {
  const float s = static_cast<float>(t);
  const float w = s / 2.0f * kTwoPi;
  Matrix scaled;
  scaled.scale(5.0f);
  Matrix aboutX, aboutY, aboutZ;
  aboutX.setRotationX(kPi * fastSin(w / 7.5f));
  aboutY.setRotationY(kPi * fastCos(s / 3.21f * kTwoPi / 7.5f));
  aboutZ.setRotationZ(s / 5.67f * kTwoPi / 4.5f);
  Matrix moved;
  moved.setPosition(100.0f * fastSin(fastSin(w / 2.0f) + w / 14.0f), 100.0f * fastCos(w / 13.7f),
                    100.0f * fastSin(w / 12.3f));
  return scaled * aboutX * aboutY * aboutZ * moved;
}

void UfoScene::create() {
  time = 0.0;
  trails = new Effect36(getRenderer());
  trails->init("dorinObj1");
  trails->setActive(true);
  boxes = BoxSphere::createBoxes(getRenderer(), "ufonew");
  camera.setIndex(0);
}

void UfoScene::load() {
  update(0.0);
  render(nullptr, PassFlag::normal);
}

void UfoScene::update(double dt) {
  time += dt;
  boxes->update(dt);
  trails->update(dt);
}

void UfoScene::render(Renderable* requester, int passFlags) {
  startFrameOnCameraPath(camera, cameraEye, passFlags, Color(0.15f, 0.16f, 0.17f, 1.0f));
  boxes->render(requester, passFlags);
  trails->setTransform(objectPlacement(time));
  trails->render(requester, passFlags);
  renderGlow(requester, passFlags);
}
