#pragma once
// FoggedSkyBox: the backdrop of the ripple grid and wavy tube scenes, the
// sky box textured "farbverl1" seen through distance fog. `create` makes
// both with the fog inactive; each scene decides when the fog is active and
// whether the backdrop is drawn at all.
#include "effects/Effect20.h"
#include "foundation/RefPtr.h"
#include "scene/SkyBox.h"

class Renderer;

class FoggedSkyBox {
 public:
  void create(Renderer* renderer);
  // The fog's states, then the sky box in them.
  void render(Renderable* requester, int passFlags);

  Effect20* getFog() const { return fog.get(); }

 private:
  RefPtr<SkyBox> sky;
  RefPtr<Effect20> fog;
};
