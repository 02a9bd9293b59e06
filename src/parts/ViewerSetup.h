#pragma once
// What the viewer parts (the object viewer, the particle viewer, the effect
// test part) build and draw alike: the optional red, green and blue
// directional lights, the ambient light of "ObjectBright", the mirror floor
// at height -100 (switched off), the camera of the scene file, the
// statistics lines and the screenshot.
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "rendering/Light.h"

class Effect6;
class Effect13;
class MeshContainer;
class Renderer;

class ViewerSetup {
 public:
  // With the setting "RGBDirLights" on: a red light along +x, a green one
  // along -y and a blue one along +z, specular white, appended and on.
  static void addColouredLights(Renderer* renderer, Array<RefPtr<DirectionalLight>>& lights);
  // The ambient light of grey "ObjectBright", on.
  static RefPtr<AmbientLight> makeAmbientLight(Renderer* renderer);
  // The mirror floor in the plane y = -100, switched off.
  static RefPtr<Effect6> makeMirror(Renderer* renderer);
  // With the setting "useFirstFileCam" on (read now), the scene's first
  // camera, when it has one, becomes the renderer's camera.
  static void useSceneCamera(Renderer* renderer, MeshContainer& scene);
  // White statistics lines of size 0.03 down the left edge, one per line,
  // from the top; the page is cleared first.
  static void printLines(Effect13& font, const String* lines, int count);
  // The picture on the current target scaled to 512 x 512, written as the
  // JPEG file "screenShot" at quality 25.
  static void saveScreenShot(Renderer* renderer);
};
