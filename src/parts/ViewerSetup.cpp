/*
 * Offers stateless helpers that build a viewer's lights and mirror, apply the scene's camera, and
 * write statistics and a screenshot. Switches and brightness come from iniFile at the moment of
 * each call, so a later change does not reach lights already made. New objects go back to the
 * caller in a RefPtr or are appended to its list.
 */
#include "parts/ViewerSetup.h"

#include "effects/Effect13.h"
#include "effects/Effect6.h"
#include "foundation/Image.h"
#include "foundation/IniFile.h"
#include "rendering/RenderTarget.h"
#include "rendering/Renderer.h"
#include "scene/MeshContainer.h"

namespace {

constexpr float kLineSize = 0.03f;
constexpr int kScreenShotSize = 512;
constexpr int kScreenShotQuality = 25;

}  // namespace

void ViewerSetup::addColouredLights(Renderer* renderer, Array<RefPtr<DirectionalLight>>& lights) {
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
    // These three directions already have length 1; normalising matters once a slanted one is
    // added to the table.
    light->setDirection(c.direction.getNormalized());
    light->setEnabled(true);
    lights.add(light);
  }
}

RefPtr<AmbientLight> ViewerSetup::makeAmbientLight(Renderer* renderer) {
  const float bright = iniFile.getFloat("ObjectBright");
  RefPtr<AmbientLight> ambient(new AmbientLight(renderer, Color(0, 0, 0, 0)));
  // The same value in all three channels gives a neutral grey: 0.3 becomes (0.3, 0.3, 0.3, 1),
  // replacing the black set at construction.
  ambient->setColor(Color(bright, bright, bright, 1));
  ambient->setEnabled(true);
  return ambient;
}

RefPtr<Effect6> ViewerSetup::makeMirror(Renderer* renderer) {
  RefPtr<Effect6> mirror(new Effect6(renderer));
  Matrix floor;
  floor.setPosition(0, -100, 0);
  // The three points and the matrix all use the height -100 and have to be changed together.
  mirror->init(Vector(0, -100, 0), Vector(1, -100, 0), Vector(0, -100, 1), floor);
  mirror->setActive(false);
  return mirror;
}

void ViewerSetup::useSceneCamera(Renderer* renderer, MeshContainer& scene) {
  if (!iniFile.getBool("useFirstFileCam")) return;
  RefPtr<OneCamera> camera = scene.getOneCamera(0);
  if (!camera.isNull()) renderer->setCameraMatrix(camera->getMatrix());
}

void ViewerSetup::printLines(Effect13& font, const String* lines, int count) {
  font.clearText();
  for (int i = 0; i < count; ++i) {
    font.printText(0.0f, kLineSize * static_cast<float>(i), lines[i], Color(1, 1, 1, 1), kLineSize);
  }
}

void ViewerSetup::saveScreenShot(Renderer* renderer) {
  RefPtr<RenderTarget> target = renderer->getTarget();
  RefPtr<Image> picture = target->getImage(0);
  // Without a picture, or with one of no width, the method returns quietly and writes no file.
  if (picture.isNull() || picture->getWidth() <= 0) return;
  Image shot;
  // The shot is square whatever the shape of the target, so a wide picture comes out squeezed.
  shot.create(kScreenShotSize, kScreenShotSize);
  shot.blitScaled(*picture, 0, 0, -1, -1);
  shot.saveJPG("screenShot", kScreenShotQuality);
}
