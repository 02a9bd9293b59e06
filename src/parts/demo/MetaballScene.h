#pragma once
// MetaballScene: the marching-cubes metaballs together with the spiky tube,
// seen from one of four fixed camera positions close to the centre that
// note 12 steps through on its press. Both effects stay active and animate
// whether the scene is shown or not.
#include "effects/Effect23.h"
#include "effects/Effect9.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "parts/demo/DemoScene.h"

class MetaballScene : public DemoScene {
 public:
  explicit MetaballScene(PartSTDFunctions* parentPart) : DemoScene(parentPart) {}

  void create();
  void load();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  Effect9* getMetaballs() { return metaballs.get(); }
  Effect23* getSpikyTube() { return spikyTube.get(); }
  int getCameraIndex() const { return camera.getIndex(); }
  // The eye of camera position i, looking at the origin.
  static Vector cameraEye(int i);

 private:
  RefPtr<Effect9> metaballs;
  RefPtr<Effect23> spikyTube;
  NoteStepper camera{4, NoteStepper::Edge::press};
};
