/*
 * Moves everything in update and draws it in render: the picture first as backdrop, then the
 * letters, then the tunnels. The camera aims at a letter that update moves, so it is placed anew
 * in each main pass. The beat, when above zero, stretches the camera's axes for a pulse in the
 * whole view.
 */
#include "parts/demo/LogoScene.h"

#include "foundation/Image.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kLetterSize = 32;
constexpr float kFaded = 0.0001f;
constexpr float kFade = 0.7f;

// The range is half open, so beat 12.0 belongs to the window from 12 and not to the one from 11.
bool within(float b, float from) { return b >= from && b < from + 1.0f; }

// The beat's pulse on the camera's y axis and x axis: a swelling of up to
// 30 % on some beats of every 16.
void beatScales(float beat, float& sx, float& sy) {
  // Beat 20 becomes 4, which pulses sx and leaves sy at 1. As the sine lies between -1 and 1, the
  // pulse stays between 1.0 and 1.3.
  const float b = positiveModulo(beat, 16.0f);
  const float pulse = 1.15f + 0.15f * fastSin(signedFraction(b) * kPi);
  sy = (within(b, 11) || within(b, 0) || within(b, 2)) ? pulse : 1.0f;
  sx = (within(b, 4) || within(b, 12)) ? pulse : 1.0f;
}

}  // namespace

LogoScene::LogoScene(PartSTDFunctions* parentPart) : DemoScene(parentPart) {}

const char* LogoScene::letterName(int i) {
  static const char* const names[kLetters] = {"VY-LOGO1V", "VY-LOGO1E", "VY-LOGO1L", "VY-LOGO1T", "VY-LOGO1R",
                                              "VY-LOGO1O", "VY-LOGO1S", "VY-LOGO1K", "VY-LOGO1Y"};
  return names[i];
}

Vector LogoScene::cameraEye(int index) {
  static const Vector eyes[kCameraPositions] = {Vector(-400, 0, -200), Vector(-500, 0, -600), Vector(400, 0, -200),
                                                Vector(500, 0, -600), Vector(500, 400, -600)};
  return eyes[index];
}

void LogoScene::create() {
  time = 0.0;
  flash = 0.01f;
  Renderer* renderer = getRenderer();
  for (int i = 0; i < kTunnels; ++i) {
    tunnels.add(RefPtr<Effect10>(new Effect10(renderer)));
    tunnels[i]->init();
  }
  for (int i = 0; i < kLetters; ++i) {
    letters.add(RefPtr<Effect5>(new Effect5(renderer)));
    const String name(letterName(i));
    letters[i]->init(loadImage((name + "C").getChars(), name.getChars(), kLetterSize, kLetterSize));
  }
  light = RefPtr<DirectionalLight>(new DirectionalLight(renderer));
  picture = RefPtr<Effect2>(new Effect2(renderer));
  picture->init("farbverl1");
  camera.setIndex(0);
}

void LogoScene::load() {
  update(0.0);
  render(nullptr, PassFlag::normal);
}

void LogoScene::placeCamera() {
  // Uses the origin while there are fewer than two letters.
  const Vector target = letters.getCount() > 1 ? letters[1]->getPosition() : Vector(0, 0, 0);
  Matrix placement;
  placement.setLookAt(cameraEye(camera.getIndex()), target, Vector(0, 1, 0));
  const float beat = getBeat();
  if (beat > 0.0f) {
    float sx = 1.0f, sy = 1.0f;
    beatScales(beat, sx, sy);
    // Scales elements 0 to 7 only, so the viewing direction and the eye position stay as the
    // look-at set them.
    for (int c = 0; c < 4; ++c) {
      placement.m[c] *= sx;
      placement.m[4 + c] *= sy;
    }
  }
  getRenderer()->setCameraMatrix(placement);
}

void LogoScene::render(Renderable* requester, int passFlags) {
  Renderer* renderer = getRenderer();
  renderer->disableLights();
  camera.follow(isNoteOn(NoteStepper::kCameraNote) != 0);
  if (isMainPass(passFlags)) placeCamera();
  renderer->clear(3, Color(0, 0, 0, 0), 0, 1.0f);
  picture->render(requester, passFlags);

  light->setColor(Color(1, 1, 1, 1));
  light->setSpecularColor(Color(1, 1, 1, 1));
  light->setIntensity(3.0f);
  light->setDirection(Vector(1, 0, 0));
  light->setEnabled(true);
  // The letters are left out of other passes, while the tunnels are handed every pass.
  if (Effect::drawsInMainPasses(passFlags)) {
    for (int i = 0; i < letters.getCount(); ++i) letters[i]->render(requester, passFlags);
  }
  drawTunnels(requester, passFlags);
}

// Ten scaled copies of one tunnel around the same axis, each turning and
// streaming at its own rate.
void LogoScene::drawTunnels(Renderable* requester, int passFlags) {
  const float n = static_cast<float>(kTunnels);
  const float t = static_cast<float>(time);
  for (int i = 0; i < tunnels.getCount(); ++i) {
    const float fi = static_cast<float>(i);
    // The scale grows by 0.09 per tunnel, from 0.5 for the first to 1.31 for the last, which nests
    // them. Only x and y are scaled, so the length stays the same.
    const float s = n * fi * 0.009f + 0.5f;
    Matrix placement;
    placement.m[0] = s;
    placement.m[5] = s;
    Matrix turn;
    turn.setRotationZ((fi / n + 1.0f) * t / 3.0f);
    placement.multiply(turn);
    Effect10& tunnel = *tunnels[i];
    tunnel.setActive(true);
    tunnel.setTransform(placement);
    // Runs from 0.4 for the first tunnel to 1.12 for the last, so the wider ones stream faster.
    tunnel.setSpeed((0.2f * fi + 1.0f) / 10.0f * 4.0f);
    tunnel.render(requester, passFlags);
  }
}

void LogoScene::update(double dt) {
  time += dt;
  for (int i = 0; i < tunnels.getCount(); ++i) tunnels[i]->update(dt);
  const float t = static_cast<float>(time);
  for (int i = 0; i < letters.getCount(); ++i) {
    // Computed from the total time, not added up step by step. Letter i passes z = 0 after 2.5 +
    // 2.5 x i seconds: the first at 2.5, the last at 22.5.
    letters[i]->setPosition(Vector(0, 0, 500.0f + 500.0f * static_cast<float>(i) - 200.0f * t));
    letters[i]->update(dt);
  }
  picture->update(dt);
  // From 1 it takes 26 updates to fall below the limit; after that the picture keeps its last,
  // almost black colour.
  if (flash > kFaded) {
    picture->setColor(Color(flash, flash, flash, 1));
    flash *= kFade;
  }
  // Checked after the fade, so a press shows in the next update, and a held note puts the flash
  // back to 1 each time, keeping the picture at full colour until the release.
  if (isNoteOn(kFlashNote) != 0) flash = 1.0f;
}
