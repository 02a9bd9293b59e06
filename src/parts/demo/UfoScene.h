#pragma once
// UfoScene: the scene object "dorinObj1", drawn with line strands trailing
// its vertices, tumbles and wanders at the centre of a sphere of 600 boxes
// textured "ufonew" over a grey background; the camera follows one of four
// paths (the third a fixed point) that the camera note steps through on its
// press; with the demo part's glow when it has one. The object's placement is
// a function of the scene time alone.
#include "effects/Effect35.h"
#include "effects/Effect36.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "parts/demo/DemoScene.h"
#include "parts/demo/SceneGlow.h"

class UfoScene : public DemoScene, public SceneGlow {
 public:
  explicit UfoScene(PartSTDFunctions* parentPart) : DemoScene(parentPart) {}

  void create();
  void load();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  Effect35* getBoxes() { return boxes.get(); }
  Effect36* getTrails() { return trails.get(); }
  int getCameraIndex() const { return camera.getIndex(); }
  // The eye of camera path i at scene time t, looking at the origin.
  static Vector cameraEye(int i, double t);
  // The object's placement at scene time t: scaled by 5, turned about x,
  // y and z, then moved (row-vector order).
  static Matrix objectPlacement(double t);

 private:
  RefPtr<Effect35> boxes;
  RefPtr<Effect36> trails;
  NoteStepper camera{4, NoteStepper::Edge::press};
};
