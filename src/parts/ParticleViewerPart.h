#pragma once
// ParticleViewerPart: the particle viewer ("mode" 4). It shows the scene
// object named by the setting "loadedObject" ten times: once casting
// stencil shadows from a light that circles it, once at the light, and
// eight times on orbits around it; in front of a sky box, with 2000 glowing
// particles streaming through the scene along -x, and four lines of
// statistics. The camera follows the mouse as in the object viewer; no key
// does anything here.
#include <cstdint>

#include "effects/Particles.h"
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "parts/ViewerPart.h"

class ParticleViewerPart : public ViewerPart {
 public:
  static constexpr int kParticleCount = 2000;
  static constexpr int kOrbitingCopies = 8;

  explicit ParticleViewerPart(Renderer* partRenderer) : ViewerPart(partRenderer) {}

  void render(Renderable* requester, int passFlags) override;
  void update(double seconds) override { time += seconds; }
  void key(int32_t, bool) override {}
  void create() override;

  // Where the shadow light stands at the part's time.
  Vector shadowLightPosition() const;
  Particles* getParticles() const { return particles.get(); }
  const Array<Vector>& getParticlePositions() const { return startPositions; }
  const Array<float>& getParticleSpeeds() const { return speeds; }

 private:
  void createParticles();
  void drawSky(Renderable* requester, int passFlags);
  void drawCopies(const Vector& light);
  void moveParticles();

  RefPtr<Particles> particles;
  Array<Vector> startPositions;
  Array<float> speeds;
  Array<int> kinds;
};
