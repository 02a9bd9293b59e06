#pragma once
// GrowTubeScene: four flat tubes grow along turning paths about the origin,
// lit by a red, a green and a blue directional light, inside a volumetric
// flare, on black, with the demo part's glow when it has one. The camera
// circles slowly on one of five paths; the release of the camera note steps
// to the next.
//
// The tubes advance while the scene is drawn, by one frame time at every
// render call of any pass (the glow pass advances them again); the flare
// and the scene's time advance in update, shown or not.
#include "effects/Effect1.h"
#include "effects/Effect40.h"
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "parts/demo/DemoScene.h"
#include "parts/demo/SceneGlow.h"
#include "rendering/Light.h"

class GrowTubeScene : public DemoScene, public SceneGlow {
 public:
  explicit GrowTubeScene(PartSTDFunctions* parentPart);

  void create();
  void load();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  int getCameraIndex() const { return camera.getIndex(); }
  Effect1* getFlare() const { return flare.get(); }
  int getTubeCount() const { return tubes.getCount(); }
  Effect40* getTube(int i) const { return tubes[i].get(); }
  DirectionalLight* getLight(int i) const { return lights[i].get(); }

  static constexpr int kTubes = 4;
  // The camera paths run seven times slower than the path time.
  static constexpr float kCameraSlowdown = 7.0f;

 private:
  RefPtr<Effect1> flare;
  Array<RefPtr<Effect40>> tubes;
  Array<RefPtr<DirectionalLight>> lights;
  float lastDt = 0.0f;
  NoteStepper camera;
};
