/*
 * Sets up and serves the state shared by parts that show one object. The constructor registers the
 * part and gives the resource manager the renderer before a derived create can load anything; the
 * create helpers then build the members the derived parts draw with. The controller calls pass
 * straight on to a table outside the part.
 */
#include "parts/ObjectScenePart.h"

#include "app/ControllerValues.h"
#include "effects/Effect13.h"
#include "parts/PlainNameSettings.h"
#include "parts/ScreenShot.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"

namespace {

constexpr float kLineSize = 0.03f;

}  // namespace

ObjectScenePart::ObjectScenePart(Renderer* partRenderer) : MainPart(partRenderer), renderer(partRenderer) {
  setActivePart();
  setResourceManagerRenderer(renderer);
}

float ObjectScenePart::getController(int32_t index) { return controllerTable.get(index); }

void ObjectScenePart::setController(int32_t index, float value) { controllerTable.set(index, value); }

void ObjectScenePart::screenShot() { ScreenShot::save(renderer); }

void ObjectScenePart::createSkyGlowAndScene() {
  skyBox = new SkyBox(renderer);
  // False means the picture name was refused; the sky box object exists all the same, so it can be
  // used without a null check.
  skyShown = PlainNameSettings::initSkyBox(*skyBox, SettingKey::skyBoxFileName);
  zoomBlur = new ZoomBlur(renderer);
  zoomBlur->init(20);
  glow = new GlowFilter(renderer);
  glow->init(10, 0.05f);
  scene = PlainNameSettings::loadObject(renderer, SettingKey::loadedObject);
  scene->startTimers(time);
  scene->setLightsOn(true);
}

void ObjectScenePart::createAmbientLight(float level) {
  ambientLight = new AmbientLight(renderer, Color(0.0f, 0.0f, 0.0f, 0.0f));
  ambientLight->setColor(Color(level, level, level, 1.0f));
  ambientLight->setEnabled(true);
}

RefPtr<DirectionalLight> ObjectScenePart::createLight(const Color& colour, const Color& specular,
                                                      const Vector& direction) {
  RefPtr<DirectionalLight> light(new DirectionalLight(renderer));
  light->setColor(colour);
  light->setSpecularColor(specular);
  light->setIntensity(1.0f);
  // Callers may pass a plain direction: (1, 0, 1) becomes about (0.707, 0, 0.707).
  light->setDirection(direction.getNormalized());
  light->setEnabled(true);
  return light;
}

void ObjectScenePart::printLines(Effect13& font, const String* lines, int count, Renderable* requester,
                                 int passFlags) {
  font.clearText();
  for (int i = 0; i < count; ++i) {
    font.printText(0.0f, kLineSize * static_cast<float>(i), lines[i], Color(1.0f, 1.0f, 1.0f, 1.0f), kLineSize);
  }
  font.render(requester, passFlags);
}
