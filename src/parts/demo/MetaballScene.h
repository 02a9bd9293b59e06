#pragma once
// MetaballScene: the marching-cubes metaballs together with the spiky tube,
// in distance fog over a fog-coloured background, seen from one of four fixed
// camera positions close to the centre that the camera note steps through on
// its press, with the demo part's glow when it has one. The effects stay
// active and animate whether the scene is shown or not. In the glow pass the
// background is black, so only the effects feed the glow.
#include "effects/Effect20.h"
#include "effects/Effect23.h"
#include "effects/Effect9.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "parts/demo/DemoScene.h"
#include "parts/demo/SceneGlow.h"

class MetaballScene : public DemoScene, public SceneGlow {
 public:
  explicit MetaballScene(PartSTDFunctions* parentPart) : DemoScene(parentPart) {}

  void create();
  void load();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  Effect9* getMetaballs() { return metaballs.get(); }
  Effect23* getSpikyTube() { return spikyTube.get(); }
  Effect20* getFog() { return fog.get(); }
  int getCameraIndex() const { return camera.getIndex(); }
  // The eye of camera position i, looking at the origin.
  static Vector cameraEye(int i);

 private:
  RefPtr<Effect9> metaballs;
  RefPtr<Effect20> fog;
  RefPtr<Effect23> spikyTube;
  NoteStepper camera{4, NoteStepper::Edge::press};
};
