#pragma once
// ObjectScenePart: what the parts that show the object named by the setting
// "loadedObject" share: the viewer parts (ViewerPart) and the scripted
// scene. It keeps the renderer, is the active part, answers the MIDI
// services from what the application handed over (the sync value and the
// notes start at 0; controllers live in the global table), writes
// screenshots, and builds the pieces both kinds set up alike: the sky box,
// the zoom blur, the glow filter and the object, the ambient light and the
// directional lights; it prints their statistics lines.
#include <cstdint>

#include "app/MainPart.h"
#include "effects/GlowFilter.h"
#include "effects/ZoomBlur.h"
#include "foundation/Color.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "parts/NoteTable.h"
#include "rendering/Light.h"
#include "scene/MeshContainer.h"
#include "scene/SkyBox.h"

class Effect13;

class ObjectScenePart : public MainPart {
 public:
  explicit ObjectScenePart(Renderer* renderer);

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
  void setGlow(bool on) override { glowOn = on; }

  double getTime() const { return time; }
  MeshContainer* getScene() const { return scene.get(); }

 protected:
  // The sky box (of "skyBoxFileName"), the zoom blur, the glow filter and
  // the object (its timers started at the part's time, its lights on), in
  // this order.
  void createSkyGlowAndScene();
  // The ambient light, grey at `level`, switched on.
  void createAmbientLight(float level);
  // A directional light of intensity 1 along `direction` (normalized),
  // switched on.
  RefPtr<DirectionalLight> createLight(const Color& colour, const Color& specular, const Vector& direction);
  // White lines of size 0.03 down the left edge from the top, then the
  // font's render.
  static void printLines(Effect13& font, const String* lines, int count, Renderable* requester, int passFlags);

  RefPtr<SkyBox> skyBox;
  RefPtr<GlowFilter> glow;
  RefPtr<ZoomBlur> zoomBlur;
  RefPtr<AmbientLight> ambientLight;
  RefPtr<MeshContainer> scene;
  Renderer* renderer;
  int32_t syncValue = 0;
  NoteTable notes;
  bool glowOn = false;
  // Seconds; drives the scene's animation.
  double time = 0.0;
  // False when the sky box's picture name was refused (it is then unbuilt).
  bool skyShown = false;
};
