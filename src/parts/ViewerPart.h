#pragma once
// ViewerPart: what the viewer parts (the object viewer, the particle viewer
// and the effect test part) share. It keeps the renderer, is the active
// part, answers the MIDI services from what the application handed over
// (the sync value and the notes start at 0; controllers live in the global
// table), forwards the mouse to the navigation, writes screenshots, and
// builds and draws the pieces every viewer has: the sky box, the zoom blur
// and the glow filter, the object named by "loadedObject" with its
// optional red, green and blue lights and the ambient light of
// "ObjectBright", the statistics font and the mirror floor at height -100
// (switched off).
#include <cstdint>

#include "app/MainPart.h"
#include "effects/Effect13.h"
#include "effects/Effect6.h"
#include "effects/GlowFilter.h"
#include "effects/ZoomBlur.h"
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "parts/MouseNavigation.h"
#include "parts/NoteTable.h"
#include "rendering/Light.h"
#include "scene/MeshContainer.h"
#include "scene/SkyBox.h"

class ViewerPart : public MainPart {
 public:
  explicit ViewerPart(Renderer* renderer);

  int32_t getSyncValue() override { return syncValue; }
  int32_t isNoteOn(int32_t slot) override { return notes.get(slot); }
  float getController(int32_t index) override;
  float getBeat() override { return 0.0f; }
  Renderer* getRenderer() override { return renderer; }

  // The parts' one screenshot (ScreenShot::save): "screenShot.jpg" in the
  // base directory.
  void screenShot() override;
  void setController(int32_t index, float value) override;
  void setSyncValue(int32_t value) override { syncValue = value; }
  void setNote(int32_t slot, int32_t velocity) override { notes.set(slot, velocity); }
  void mouseMove(float x, float y) override { navigation.mouseMove(x, y); }
  void mouseLeft(bool released) override { navigation.mouseLeft(released); }
  void mouseMiddle(bool released) override { navigation.mouseMiddle(released); }
  void mouseRight(bool released) override { navigation.mouseRight(released); }
  void setGlow(bool on) override { glowOn = on; }
  void load() override {}

  double getTime() const { return time; }
  MeshContainer* getScene() const { return scene.get(); }
  const MouseNavigation& getNavigation() const { return navigation; }

 protected:
  // The sky box, the zoom blur, the glow filter and the loaded object (its
  // timers started, its lights on), in this order.
  void createSkyGlowAndScene();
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
  // White lines of size 0.03 down the left edge from the top, then the
  // font's render.
  void printStatistics(const String* lines, int count, Renderable* requester, int passFlags);
  // The statistics of the particle viewer and the effect test: the frame's
  // triangles, the frame rate, the camera's position and the shadow
  // triangles of the global stencil shadow (0 without one).
  void printFrameStatistics(Renderable* requester, int passFlags);

  RefPtr<SkyBox> skyBox;
  RefPtr<GlowFilter> glow;
  RefPtr<ZoomBlur> zoomBlur;
  RefPtr<AmbientLight> ambientLight;
  RefPtr<MeshContainer> scene;
  RefPtr<Effect6> mirror;
  RefPtr<Effect13> font;
  Array<RefPtr<DirectionalLight>> lights;
  Renderer* renderer;
  int32_t syncValue = 0;
  NoteTable notes;
  bool glowOn = false;
  // Seconds; drives the scene's animation.
  double time = 0.0;
  MouseNavigation navigation;
  // False when the sky box's picture name was refused (it is then unbuilt).
  bool skyShown = false;

 private:
  void addColouredLights();
};
