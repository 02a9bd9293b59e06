#include "parts/ViewerPart.h"

#include "app/ApplicationGlobals.h"
#include "app/ControllerValues.h"
#include "foundation/IniFile.h"
#include "parts/PlainNameSettings.h"
#include "parts/ScreenShot.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"
#include "scene/StencilShadow.h"

namespace {

constexpr float kLineSize = 0.03f;

}  // namespace

ViewerPart::ViewerPart(Renderer* partRenderer) : MainPart(partRenderer), renderer(partRenderer) {
  setActivePart();
  setResourceManagerRenderer(renderer);
}

float ViewerPart::getController(int32_t index) { return controllerTable.get(index); }

void ViewerPart::setController(int32_t index, float value) { controllerTable.set(index, value); }

void ViewerPart::screenShot() { ScreenShot::save(renderer); }

void ViewerPart::createSkyGlowAndScene() {
  skyBox = new SkyBox(renderer);
  skyShown = PlainNameSettings::initSkyBox(*skyBox, "skyBoxFileName");
  zoomBlur = new ZoomBlur(renderer);
  zoomBlur->init(20);
  glow = new GlowFilter(renderer);
  glow->init(10, 0.05f);
  scene = PlainNameSettings::loadObject(renderer, "loadedObject");
  scene->startTimers(time);
  scene->setLightsOn(true);
}

void ViewerPart::createLightsFontAndMirror() {
  addColouredLights();
  font = new Effect13(renderer);
  font->init(true, 0);
  mirror = new Effect6(renderer);
  Matrix floor;
  floor.setPosition(0, -100, 0);
  mirror->init(Vector(0, -100, 0), Vector(1, -100, 0), Vector(0, -100, 1), floor);
  mirror->setActive(false);
  const float bright = iniFile.getFloat("ObjectBright");
  ambientLight = new AmbientLight(renderer, Color(0, 0, 0, 0));
  ambientLight->setColor(Color(bright, bright, bright, 1));
  ambientLight->setEnabled(true);
}

// A red light along +x, a green one along -y and a blue one along +z,
// specular white.
void ViewerPart::addColouredLights() {
  if (!iniFile.getBool("RGBDirLights")) return;
  const struct {
    Color colour;
    Vector direction;
  } coloured[] = {{Color(1, 0, 0, 1), Vector(1, 0, 0)}, {Color(0, 1, 0, 1), Vector(0, -1, 0)},
                  {Color(0, 0, 1, 1), Vector(0, 0, 1)}};
  for (const auto& c : coloured) {
    RefPtr<DirectionalLight> light(new DirectionalLight(renderer));
    light->setColor(c.colour);
    light->setSpecularColor(Color(1, 1, 1, 1));
    light->setIntensity(1.0f);
    light->setDirection(c.direction.getNormalized());
    light->setEnabled(true);
    lights.add(light);
  }
}

void ViewerPart::switchOwnLightsOn() {
  if (!ambientLight.isNull()) ambientLight->setEnabled(true);
  for (int i = 0; i < lights.getCount(); ++i) lights[i]->setEnabled(true);
}

void ViewerPart::useSceneCamera() {
  if (!iniFile.getBool("useFirstFileCam")) return;
  RefPtr<OneCamera> camera = scene->getOneCamera(0);
  if (!camera.isNull()) renderer->setCameraMatrix(camera->getMatrix());
}

void ViewerPart::printStatistics(const String* lines, int count, Renderable* requester, int passFlags) {
  font->clearText();
  for (int i = 0; i < count; ++i) {
    font->printText(0.0f, kLineSize * static_cast<float>(i), lines[i], Color(1, 1, 1, 1), kLineSize);
  }
  font->render(requester, passFlags);
}

void ViewerPart::printFrameStatistics(Renderable* requester, int passFlags) {
  const Vector eye = renderer->getCameraMatrix().getPosition();
  const int shadowTriangles = stencilShadow.isNull() ? 0 : stencilShadow->getShadowTriangleCount();
  const String lines[] = {
      String("TriangleCount:") + frameTriangleCount,
      String("FPS:") + framesPerSecond,
      String("CameraPosition:") + eye.x + "," + eye.y + "," + eye.z,
      String("ShadowTriangleCount:") + shadowTriangles,
  };
  printStatistics(lines, 4, requester, passFlags);
}
