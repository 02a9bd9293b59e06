#pragma once
// BubbleScene: 600 translucent boxes textured "bubble" on a sphere of radius
// 1400, blended over a dark blue background (source one, destination inverse
// source colour, drawn at once and writing no depth, so nothing drawn after
// them is hidden by them), with the additive dotted rings in front, seen from
// inside the sphere along one of four circling camera paths that the camera
// note steps through on its press; with the demo part's glow when it has one.
// The second tunnel scene keeps a private instance, which it draws into a
// texture and never gives a glow.
#include "effects/Effect32.h"
#include "effects/Effect35.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "parts/demo/DemoScene.h"
#include "parts/demo/SceneGlow.h"

class BubbleScene : public DemoScene, public SceneGlow {
 public:
  explicit BubbleScene(PartSTDFunctions* parentPart) : DemoScene(parentPart) {}

  void create();
  void load();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  Effect35* getBoxes() { return boxes.get(); }
  Effect32* getRings() { return rings.get(); }
  int getCameraIndex() const { return camera.getIndex(); }
  // The eye of camera path i at scene time t, looking at the origin.
  static Vector cameraEye(int i, double t);

 private:
  RefPtr<Effect32> rings;
  RefPtr<Effect35> boxes;
  NoteStepper camera{4, NoteStepper::Edge::press};
};
