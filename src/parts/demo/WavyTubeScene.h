#pragma once
// WavyTubeScene: the bundle of wavy tubes inside a sky box textured
// "farbverl1", in distance fog, with the demo part's glow when it has one.
// kNoFogNote lifts the fog; the press of the camera note steps the camera
// through five positions. The scene neither clears nor sets states of its
// own: the sky box covers the background.
//
// The tubes start inactive and are switched on by the first render, so
// their animation starts with the first frame the scene is shown.
#include "effects/Effect34.h"
#include "foundation/RefPtr.h"
#include "parts/demo/DemoScene.h"
#include "parts/demo/FoggedSkyBox.h"
#include "parts/demo/SceneGlow.h"

class WavyTubeScene : public DemoScene, public SceneGlow {
 public:
  explicit WavyTubeScene(PartSTDFunctions* parentPart);

  void create();
  void load();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  int getCameraIndex() const { return camera.getIndex(); }
  Effect34* getWavyTubes() const { return wavyTubes.get(); }
  Effect20* getFog() const { return backdrop.getFog(); }
  // The eye of camera position `index` at scene time t.
  static Vector eye(int index, float t);

  static constexpr int kCameraPositions = 5;
  static constexpr int kNoFogNote = MidiAssignments::kFirstVariantNote;

 private:
  FoggedSkyBox backdrop;
  RefPtr<Effect34> wavyTubes;
  NoteStepper camera;
};
