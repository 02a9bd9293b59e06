#pragma once
// ObjectViewerPart: the object viewer ("mode" 2). It shows the scene object
// named by the setting "loadedObject" under fog, with optional red, green
// and blue lights, and lets the user look at it with the mouse (moving
// orbits the camera, the left button zooms, the right button turns the
// object). A statistics overlay shows the triangle count and the frame
// rate; 'A' restarts the object's animation, 'B' sets a bookmark and 'C'
// restarts at the bookmark. The sky box, the zoom blur, the mirror floor,
// the depth-map shadow, the bump-mapped plane and the cloud ceiling are
// made but not drawn (the last three are advanced with the part).
#include <cstdint>

#include "app/MainPart.h"
#include "effects/Effect13.h"
#include "effects/Effect20.h"
#include "effects/Effect38.h"
#include "effects/Effect39.h"
#include "effects/Effect4.h"
#include "effects/Effect6.h"
#include "effects/GlowFilter.h"
#include "effects/ZoomBlur.h"
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "parts/MouseNavigation.h"
#include "parts/NoteTable.h"
#include "rendering/Light.h"
#include "scene/MeshContainer.h"
#include "scene/SkyBox.h"

class ObjectViewerPart : public MainPart {
 public:
  explicit ObjectViewerPart(Renderer* renderer);

  void render(Renderable* requester, int passFlags) override;
  void update(double seconds) override;

  int32_t getSyncValue() override { return syncValue; }
  int32_t isNoteOn(int32_t slot) override { return notes.get(slot); }
  float getController(int32_t index) override;
  float getBeat() override { return 0.0f; }
  Renderer* getRenderer() override { return renderer; }

  void screenShot() override;
  void key(int32_t virtualKey, bool released) override;
  void setController(int32_t index, float value) override;
  void setSyncValue(int32_t value) override { syncValue = value; }
  void setNote(int32_t slot, int32_t velocity) override { notes.set(slot, velocity); }
  void mouseMove(float x, float y) override { navigation.mouseMove(x, y); }
  void mouseLeft(bool released) override { navigation.mouseLeft(released); }
  void mouseMiddle(bool released) override { navigation.mouseMiddle(released); }
  void mouseRight(bool released) override { navigation.mouseRight(released); }
  void setGlow(bool on) override { glowOn = on; }
  void create() override;
  void load() override {}

  double getTime() const { return time; }
  static double getBookmark() { return bookmark; }
  static void setBookmarkForTest(double time) { bookmark = time; }
  const MouseNavigation& getNavigation() const { return navigation; }
  MeshContainer* getScene() const { return scene.get(); }

 private:
  void createEffects();
  void printStatistics(Renderable* requester, int passFlags);

  RefPtr<SkyBox> skyBox;
  RefPtr<GlowFilter> glow;
  RefPtr<ZoomBlur> zoomBlur;
  RefPtr<AmbientLight> ambientLight;
  RefPtr<MeshContainer> scene;
  RefPtr<Effect6> mirror;
  RefPtr<Effect13> font;
  Array<RefPtr<DirectionalLight>> lights;
  RefPtr<Effect38> depthShadow;
  RefPtr<Effect39> bumpPlane;
  RefPtr<Effect4> clouds;
  RefPtr<Effect20> fog;
  Renderer* renderer;
  int32_t syncValue = 0;
  NoteTable notes;
  bool glowOn = false;
  double time = 0.0;
  MouseNavigation navigation;
  // Set by the first key pressed after the part is made.
  bool keySeen = false;
  // The time 'B' marked, for 'C'; one for the whole program.
  static double bookmark;
};
