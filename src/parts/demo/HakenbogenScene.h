#pragma once
// HakenbogenScene: the animated scene object "hakenbogen" through its own
// first camera and its own lights, in distance fog over a fog-coloured
// background. Each press of the camera note restarts the object's animation
// from the current moment. The demo part's glow filter is kept but never
// drawn here; with it on, the ambient light stays black.
#include "effects/Effect20.h"
#include "foundation/RefPtr.h"
#include "parts/demo/DemoScene.h"
#include "parts/demo/SceneGlow.h"
#include "rendering/Light.h"
#include "scene/MeshContainer.h"

class HakenbogenScene : public DemoScene, public SceneGlow {
 public:
  explicit HakenbogenScene(PartSTDFunctions* parentPart);

  void create();
  void load();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  MeshContainer* getObject() { return object.get(); }
  AmbientLight* getAmbient() { return ambient.get(); }

  static constexpr float kFogStart = 0.2f;
  static constexpr float kFogEnd = 16.0f;

 private:
  RefPtr<MeshContainer> object;
  RefPtr<Effect20> fog;
  RefPtr<AmbientLight> ambient;
  // A press detector: one step per press restarts the animation.
  NoteStepper restart{1, NoteStepper::Edge::press};
};
