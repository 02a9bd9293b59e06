/*
 * Builds the lights, font and mirror that the viewer parts share, and prints their statistics.
 * createLightsFontAndMirror has to run before either print method, since both end in
 * printStatistics, which dereferences the font. The lights it leaves in the list and in
 * ambientLight are the ones switchOwnLightsOn later enables again.
 */
#include "parts/ViewerPart.h"

#include "app/ApplicationGlobals.h"
#include "foundation/SettingsReader.h"
#include "rendering/Renderer.h"
#include "scene/StencilShadow.h"

ViewerPart::ViewerPart(Renderer* partRenderer) : ObjectScenePart(partRenderer) {}

void ViewerPart::createLightsFontAndMirror() {
  addColouredLights();
  font = new Effect13(renderer);
  font->init(true, 0);
  mirror = new Effect6(renderer);
  Matrix floor;
  floor.setPosition(0, -100, 0);
  // The three points share y = -100 and do not lie on one line, so they fix a horizontal plane.
  // The matrix carries the same height, so the two must change together.
  mirror->init(Vector(0, -100, 0), Vector(1, -100, 0), Vector(0, -100, 1), floor);
  mirror->setActive(false);
  createAmbientLight(runSettings().readNumber(SettingKey::objectBright));
}

// A red light along +x, a green one along -y and a blue one along +z,
// specular white.
void ViewerPart::addColouredLights() {
  if (!runSettings().readBool(SettingKey::rgbDirLights)) return;
  const struct {
    Color colour;
    Vector direction;
  } coloured[] = {{Color(1, 0, 0, 1), Vector(1, 0, 0)}, {Color(0, 1, 0, 1), Vector(0, -1, 0)},
                  {Color(0, 0, 1, 1), Vector(0, 0, 1)}};
  // Appends without clearing, so a second call would add three more lights.
  for (const auto& c : coloured) lights.add(createLight(c.colour, Color(1, 1, 1, 1), c.direction));
}

void ViewerPart::switchOwnLightsOn() {
  if (!ambientLight.isNull()) ambientLight->setEnabled(true);
  // With the coloured lights turned off in the settings the list is empty and the loop does
  // nothing.
  for (int i = 0; i < lights.getCount(); ++i) lights[i]->setEnabled(true);
}

void ViewerPart::useSceneCamera() {
  if (!runSettings().readBool(SettingKey::useFirstFileCam)) return;
  RefPtr<OneCamera> camera = scene->getOneCamera(0);
  if (!camera.isNull()) renderer->setCameraMatrix(camera->getMatrix());
}

void ViewerPart::printStatistics(const String* lines, int count, Renderable* requester, int passFlags) {
  printLines(*font, lines, count, requester, passFlags);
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
  // The 4 must match the number of entries in lines.
  printStatistics(lines, 4, requester, passFlags);
}
