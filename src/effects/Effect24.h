#pragma once
// Effect24: a fixed cloud of 5000 small boxes scattered in a star shape
// about the origin (they crowd along the three axes, and a box far out
// along an axis is long along it), mirroring the cube texture
// "sv1_spheres". With the pulse on (setGlowPass), the same cloud is drawn a
// second time, additively, mirroring "spheres" and blown up by a scale that
// grows from 1 to 6 once a second.
//
// Draws in the main passes (1 and 16) only. The boxes are one static
// display built once; the pulse is a second draw of it.
#include "effects/Effect.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/CubeTexture.h"
#include "scene/Mesh.h"

class Effect24 : public Effect {
 public:
  explicit Effect24(Renderer* effectRenderer);

  void init();
  void setGlowPass(bool on) { pulseOn = on; }
  bool isPulseOn() const { return pulseOn; }
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  // The box of the three drawn values (each 0.1 to 1 in size, signed).
  static void placeBox(float a, float b, float c, Vector& centre, Vector& half);
  // The pulse copy's scale at the current time.
  float pulseScale() const;
  Mesh* getMesh() const { return mesh.get(); }

  static constexpr int kBoxes = 5000;

 private:
  void buildCloud();

  RefPtr<Mesh> mesh;
  RefPtr<CubeTexture> cloudTexture;
  RefPtr<CubeTexture> pulseTexture;
  bool pulseOn = false;
};
