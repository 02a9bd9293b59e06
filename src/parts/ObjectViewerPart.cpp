#include "parts/ObjectViewerPart.h"

#include "app/ApplicationGlobals.h"
#include "app/ControllerValues.h"
#include "parts/PlainNameSettings.h"
#include "parts/ViewerSetup.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"

double ObjectViewerPart::bookmark = 0.0;

ObjectViewerPart::ObjectViewerPart(Renderer* partRenderer) : MainPart(partRenderer), renderer(partRenderer) {
  setActivePart();
  setResourceManagerRenderer(renderer);
}

void ObjectViewerPart::create() {
  skyBox = new SkyBox(renderer);
  PlainNameSettings::initSkyBox(*skyBox, "skyBoxFileName");
  zoomBlur = new ZoomBlur(renderer);
  zoomBlur->init(20);
  glow = new GlowFilter(renderer);
  glow->init(10, 0.05f);
  scene = PlainNameSettings::loadObject(renderer, "loadedObject");
  scene->startTimers(time);
  scene->setLightsOn(true);
  ViewerSetup::addColouredLights(renderer, lights);
  font = new Effect13(renderer);
  font->init(true, 0);
  mirror = ViewerSetup::makeMirror(renderer);
  ambientLight = ViewerSetup::makeAmbientLight(renderer);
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
  ViewerSetup::useSceneCamera(renderer, *scene);
  renderer->clear(1 | 2, passFlags == PassFlag::normal ? fog->getFogColor() : Color(0, 0, 0, 0), 0, 1.0f);
  renderer->updateLights();
  renderer->setDeferredMode(2);
  scene->render(navigation.objectTurn());
  renderer->setDeferredMode(1);
  renderer->drawDeferred();
  if (mainPass && glowOn) glow->render(requester, passFlags);
  printStatistics(requester, passFlags);
}

void ObjectViewerPart::printStatistics(Renderable* requester, int passFlags) {
  const String lines[] = {String("TriangleCount:") + frameTriangleCount, String("FPS:") + framesPerSecond};
  ViewerSetup::printLines(*font, lines, 2);
  font->render(requester, passFlags);
}

// 'A' restarts the animation, 'B' marks the time, 'C' goes back to the
// mark; the first key pressed marks the time too, so 'C' before any 'B'
// restarts where the first key was pressed. Releases do nothing.
void ObjectViewerPart::key(int32_t virtualKey, bool released) {
  if (released) return;
  if (virtualKey == 'A') {
    time = 0.0;
    scene->startTimers(0.0);
  }
  if (!keySeen) {
    keySeen = true;
    bookmark = time;
  }
  if (virtualKey == 'B') bookmark = time;
  if (virtualKey == 'C') {
    time = bookmark;
    scene->startTimers(0.0);
  }
}

void ObjectViewerPart::screenShot() { ViewerSetup::saveScreenShot(renderer); }

float ObjectViewerPart::getController(int32_t index) { return controllerTable.get(index); }

void ObjectViewerPart::setController(int32_t index, float value) { controllerTable.set(index, value); }
