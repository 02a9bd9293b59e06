#pragma once
// ViewerPart: what the viewer parts (the object viewer, the particle viewer
// and the effect test part) share beyond the sky box, the zoom blur, the
// glow filter and the object of ObjectScenePart. It forwards the mouse to
// the navigation and builds the rest every viewer has: the optional red,
// green and blue lights, the ambient light of "ObjectBright", the
// statistics font and the mirror floor at height -100 (switched off).
#include "effects/Effect13.h"
#include "effects/Effect6.h"
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "parts/MouseNavigation.h"
#include "parts/ObjectScenePart.h"
#include "rendering/Light.h"

class ViewerPart : public ObjectScenePart {
 public:
  explicit ViewerPart(Renderer* renderer);

  void mouseMove(float x, float y) override { navigation.mouseMove(x, y); }
  void mouseLeft(bool released) override { navigation.mouseLeft(released); }
  void mouseMiddle(bool released) override { navigation.mouseMiddle(released); }
  void mouseRight(bool released) override { navigation.mouseRight(released); }
  void load() override {}

  const MouseNavigation& getNavigation() const { return navigation; }

 protected:
  // The coloured lights (with "RGBDirLights"), the font, the mirror and the
  // ambient light, in this order.
  void createLightsFontAndMirror();
  // The ambient light and the coloured lights on again (and sent again),
  // for a part whose effects switch every light off before its own scene
  // is drawn; lights still on are left alone.
  void switchOwnLightsOn();
  // With the setting "useFirstFileCam" on (read now), the scene's first
  // camera, when it has one, becomes the renderer's camera.
  void useSceneCamera();
  // The lines with the viewer's font (printLines).
  void printStatistics(const String* lines, int count, Renderable* requester, int passFlags);
  // The statistics of the particle viewer and the effect test: the frame's
  // triangles, the frame rate, the camera's position and the shadow
  // triangles of the global stencil shadow (0 without one).
  void printFrameStatistics(Renderable* requester, int passFlags);

  RefPtr<Effect6> mirror;
  RefPtr<Effect13> font;
  Array<RefPtr<DirectionalLight>> lights;
  MouseNavigation navigation;

 private:
  void addColouredLights();
};
