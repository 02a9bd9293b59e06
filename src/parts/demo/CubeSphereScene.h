#pragma once
// CubeSphereScene: the star-shaped cloud of small cube-mapped boxes on black,
// seen from one of the five circling camera paths that the press of the
// camera note steps through. While kPulseNote is held the cloud draws its
// additive pulsing copy, and every pass clears; otherwise only the main and
// glow passes clear. The scene keeps the glow filter it is given but never
// draws it, so it looks the same with the glow on or off.
#include "effects/Effect24.h"
#include "foundation/RefPtr.h"
#include "parts/demo/DemoScene.h"
#include "parts/demo/SceneGlow.h"

class CubeSphereScene : public DemoScene, public SceneGlow {
 public:
  explicit CubeSphereScene(PartSTDFunctions* parentPart);

  void create();
  void load();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  int getCameraIndex() const { return camera.getIndex(); }
  Effect24* getCubeCloud() const { return cubeCloud.get(); }

  static constexpr int kPulseNote = MidiAssignments::kFirstVariantNote;

 private:
  RefPtr<Effect24> cubeCloud;
  NoteStepper camera;
};
