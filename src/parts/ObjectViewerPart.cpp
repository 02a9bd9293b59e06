/*
 * Shows one object under fog, animated by the part's own clock. update advances that clock, the
 * main pass of render places the camera and brings the object to the clock's time before drawing,
 * and the key handler can set the clock back.
 */
#include "parts/ObjectViewerPart.h"

#include "app/ApplicationGlobals.h"
#include "rendering/Renderer.h"

void ObjectViewerPart::create() {
  createSkyGlowAndScene();
  createLightsFontAndMirror();
  createEffects();
}

void ObjectViewerPart::createEffects() {
  depthShadow = new Effect38(renderer);
  depthShadow->init();
  bumpPlane = new Effect39(renderer);
  bumpPlane->init();
  clouds = new Effect4(renderer);
  clouds->init();
  fog = new Effect20(renderer);
  fog->init();
  fog->setFogColor(Color(0.735f, 0.661f, 0.093f, 1.0f));
  fog->setFogRange(0.0f, 6.1f);
}

void ObjectViewerPart::update(double seconds) {
  time += seconds;
  depthShadow->update(seconds);
  bumpPlane->update(seconds);
  clouds->update(seconds);
}

void ObjectViewerPart::render(Renderable* requester, int passFlags) {
  const bool mainPass = (passFlags & PassFlag::normal) != 0;
  fog->render(requester, passFlags);
  if (mainPass) {
    navigation.navigate(renderer, *scene);
    scene->update(time);
  }
  useSceneCamera();
  // Only a pass whose flags are exactly normal clears to the fog colour; one that combines normal
  // with another flag counts as mainPass above but still clears to black.
  renderer->clear(1 | 2, passFlags == PassFlag::normal ? fog->getFogColor() : Color(0, 0, 0, 0), 0, 1.0f);
  renderer->updateLights();
  renderer->setDeferredMode(2);
  scene->render(navigation.objectTurn());
  renderer->setDeferredMode(1);
  renderer->drawDeferred();
  if (mainPass && glowOn) glow->render(requester, passFlags);
  const String lines[] = {String("TriangleCount:") + frameTriangleCount, String("FPS:") + framesPerSecond};
  printStatistics(lines, 2, requester, passFlags);
}

// 'A' restarts the animation, 'B' marks the time, 'C' goes back to the
// mark (BookmarkKeys).
void ObjectViewerPart::key(int32_t virtualKey, bool released) {
  double restartAt = 0.0;
  // restartAt counts only when the keys ask for a restart; otherwise the time runs on.
  if (!keys.key(virtualKey, released, time, restartAt)) return;
  time = restartAt;
  scene->startTimers(0.0);
}
