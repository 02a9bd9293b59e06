#include "effects/LoadingScreen.h"

#include <cstring>

#include "app/MessagePump.h"
#include "effects/BlendedDrawing.h"
#include "effects/FullScreenDrawing.h"
#include "effects/ScreenQuad.h"
#include "foundation/Diagnostics.h"
#include "foundation/MathFunctions.h"
#include "foundation/SettingsReader.h"
#include "foundation/wFile.h"
#include "platform/sys/LoadPhases.h"
#include "platform/sys/Signals.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {

RefPtr<LoadingScreen> current;
// A frame is being drawn: what it sets off draws no frame of its own.
bool drawing = false;

const Color kMessageColor(0.3f, 0.3f, 0.3f, 1.0f);
const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
constexpr float kBarTop = -0.47f;

// What a caller had in force when its open scene was closed for a frame.
struct OpenScene {
  Matrix camera;
  Matrix world;
  Frustum frustum;
};

}  // namespace

const Color LoadingScreen::kBarColor(1.0f, 0.5f, 0.4f, 1.0f);

const char* const LoadingScreen::kMessage[kMessageLines] = {
    "Dear Nerd",
    "after a number of set",
    "gatherfests, exactly 2003",
    "we are now at Gatherfest2004",
    "presenting a new demo",
    "called Morvane",
    "we enjoyed writing it so",
    "enjoy watching it...",
    "            Tov / Veltrosky",
};

void LoadingScreen::create(Renderer* renderer) {
  wFile::setOpenHook(&LoadingScreen::update);
  // The new screen's own files are opened while the previous one (if any)
  // is still the global one.
  RefPtr<LoadingScreen> made(new LoadingScreen(renderer));
  current = made;
}

void LoadingScreen::update() {
  // A loading step that opens no file is a step all the same.
  sysHonourStopSignal();
  if (current.isNull() || drawing) return;
  drawing = true;
  current->draw();
  drawing = false;
}

void LoadingScreen::destroy() {
  if (current.isNull()) return;
  trace(String("FileCount:") + current->frameCount);
  current = RefPtr<LoadingScreen>();
  wFile::setOpenHook(nullptr);
}

LoadingScreen* LoadingScreen::getCurrent() { return current.get(); }

LoadingScreen::LoadingScreen(Renderer* screenRenderer) : renderer(screenRenderer) {
  font = RefPtr<Effect13>(new Effect13(renderer));
  font->init(true, 0);
  frameCount = 0;
  fileCount = runSettings().readInteger(SettingKey::fileCount);
  quad = ScreenQuad::create(renderer);
  ScreenQuad::setColor(*quad, kBarColor);
  renderer->setCameraMatrix(Matrix());
  picture = rmTexture.getTexture("LoadingScreen");
}

float LoadingScreen::barFraction(int frames) const {
  if (fileCount <= 0) return 0.0f;
  const float fraction = static_cast<float>(frames) / static_cast<float>(fileCount);
  return fraction < 1.0f ? fraction : 1.0f;
}

void LoadingScreen::draw() {
  if (renderer->respondToLostDevice() == 1) return;
  const bool callerScene = renderer->isSceneOpen();
  OpenScene kept{renderer->getCameraMatrix(), renderer->getObjectTransform(0), renderer->getFrustum()};
  if (callerScene) renderer->endScene();
  drawFrame();
  if (!callerScene) return;
  renderer->beginScene();
  renderer->setCameraMatrix(kept.camera);
  renderer->setObjectTransform(kept.world, 0);
  renderer->setFrustum(kept.frustum);
}

void LoadingScreen::drawFrame() {
  LoadPhases::Scope phase(LoadPhase::loadingFrames);
  // This frame counts before the bar is drawn, so the last of "fileCount"
  // frames shows the full bar.
  ++frameCount;
  renderer->beginScene();
  renderer->setCameraMatrix(Matrix());
  const float blue = randomFloat() * 0.1f + 0.5f;
  const float green = randomFloat() * 0.1f + 0.5f;
  renderer->clear(3, Color(0.0f, green, blue, 1.0f), 0, 1.0f);
  font->clearText();
  drawPicture();
  drawMessage();
  drawBar();
  renderer->endScene();
  renderer->present();
  MessagePump::dispatchPending();
}

void LoadingScreen::drawPicture() {
  FullScreenDrawing view(renderer);
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setTexture(0, picture.get());
  ScreenQuad::setCorners(*quad, -0.5f, 0.5f, 0.5f, -0.5f);
  ScreenQuad::setColor(*quad, kWhite);
  ScreenQuad::update(*quad);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  quad->renderMeshDisplay();
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
}

// Nine lines as high as the longest is wide a character each, centred
// vertically, from the left edge.
void LoadingScreen::drawMessage() {
  size_t longest = 0;
  for (const char* line : kMessage) longest = std::strlen(line) > longest ? std::strlen(line) : longest;
  const float k = 1.0f / static_cast<float>(longest);
  for (int i = 0; i < kMessageLines; ++i) {
    const float y = 0.5f - static_cast<float>(kMessageLines) * k / 2.0f + static_cast<float>(i) * k;
    font->printText(0.0f, y, kMessage[i], kMessageColor, k);
  }
  font->render(nullptr, PassFlag::normal);
}

// 3% of the screen high along the bottom edge, growing from the left.
void LoadingScreen::drawBar() {
  const float fraction = barFraction(frameCount);
  if (fraction <= 0.0f) return;
  FullScreenDrawing view(renderer);
  BlendedDrawing blended(renderer, BlendedDrawing::transparent);
  renderer->setTexture(0, nullptr);
  ScreenQuad::setCorners(*quad, -0.5f, kBarTop, fraction - 0.5f, -0.5f);
  ScreenQuad::setColor(*quad, kBarColor);
  ScreenQuad::update(*quad);
  quad->renderMeshDisplay();
}
