#pragma once
// ParticleViewerPart: the particle viewer ("mode" 4). It shows the scene
// object named by the setting "loadedObject" ten times: once casting
// stencil shadows from a light that circles it, once at the light, and
// eight times on orbits around it; in front of a sky box, with 2000 glowing
// particles streaming through the scene along -x, and four lines of
// statistics. The camera follows the mouse as in the object viewer; no key
// does anything here.
#include <cstdint>

#include "app/MainPart.h"
#include "effects/Effect13.h"
#include "effects/Effect6.h"
#include "effects/GlowFilter.h"
#include "effects/Particles.h"
#include "effects/ZoomBlur.h"
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "parts/MouseNavigation.h"
#include "parts/NoteTable.h"
#include "rendering/Light.h"
#include "scene/MeshContainer.h"
#include "scene/SkyBox.h"

class ParticleViewerPart : public MainPart {
 public:
  static constexpr int kParticleCount = 2000;
  static constexpr int kOrbitingCopies = 8;

  explicit ParticleViewerPart(Renderer* renderer);

  void render(Renderable* requester, int passFlags) override;
  void update(double seconds) override { time += seconds; }

  int32_t getSyncValue() override { return syncValue; }
  int32_t isNoteOn(int32_t slot) override { return notes.get(slot); }
  float getController(int32_t index) override;
  float getBeat() override { return 0.0f; }
  Renderer* getRenderer() override { return renderer; }

  void screenShot() override;
  void key(int32_t, bool) override {}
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
  // Where the shadow light stands at the part's time.
  Vector shadowLightPosition() const;
  Particles* getParticles() const { return particles.get(); }
  MeshContainer* getScene() const { return scene.get(); }
  const Array<Vector>& getParticlePositions() const { return startPositions; }
  const Array<float>& getParticleSpeeds() const { return speeds; }

 private:
  void createParticles();
  void drawSky(Renderable* requester, int passFlags);
  void drawCopies(const Vector& light);
  void moveParticles();
  void printStatistics(Renderable* requester, int passFlags);

  RefPtr<SkyBox> skyBox;
  RefPtr<GlowFilter> glow;
  RefPtr<ZoomBlur> zoomBlur;
  RefPtr<AmbientLight> ambientLight;
  RefPtr<MeshContainer> scene;
  RefPtr<Effect6> mirror;
  RefPtr<Effect13> font;
  RefPtr<Particles> particles;
  Array<RefPtr<DirectionalLight>> lights;
  Renderer* renderer;
  int32_t syncValue = 0;
  NoteTable notes;
  bool glowOn = false;
  double time = 0.0;
  MouseNavigation navigation;
  Array<Vector> startPositions;
  Array<float> speeds;
  Array<int> kinds;
  // False when the sky box's picture name was refused.
  bool skyShown = false;
};
