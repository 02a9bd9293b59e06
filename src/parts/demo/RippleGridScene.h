#pragma once
// RippleGridScene: the ripple grid inside a sky box textured "farbverl1", in
// distance fog, with the closed twisted tube that kTubeNote shows, lit by a
// white key light of intensity 13 and a white ambient light, and the demo
// part's glow when it has one. kHideGridNote hides the grid, kBlackNote drops
// the sky box and the fog (black background), and the press of the camera
// note steps the camera through the five circling paths.
//
// The grid starts inactive and follows kHideGridNote at every render, so it
// advances only after it has been drawn; the tube is always active and always
// advanced, only its drawing follows kTubeNote.
#include "effects/Effect21.h"
#include "effects/Effect30.h"
#include "foundation/RefPtr.h"
#include "parts/demo/DemoScene.h"
#include "parts/demo/FoggedSkyBox.h"
#include "parts/demo/SceneGlow.h"
#include "rendering/Light.h"

class RippleGridScene : public DemoScene, public SceneGlow {
 public:
  explicit RippleGridScene(PartSTDFunctions* parentPart);

  void create();
  void load();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  int getCameraIndex() const { return camera.getIndex(); }
  Effect21* getRippleGrid() const { return rippleGrid.get(); }
  Effect30* getClosedTube() const { return closedTube.get(); }
  Effect20* getFog() const { return backdrop.getFog(); }
  DirectionalLight* getKeyLight() const { return light.get(); }
  AmbientLight* getAmbientLight() const { return ambient.get(); }

  static constexpr int kTubeNote = MidiAssignments::kFirstVariantNote;
  static constexpr int kHideGridNote = MidiAssignments::kSecondVariantNote;
  static constexpr int kBlackNote = MidiAssignments::kThirdVariantNote;
  static constexpr float kKeyIntensity = 13.0f;

 private:
  FoggedSkyBox backdrop;
  RefPtr<Effect30> closedTube;
  RefPtr<Effect21> rippleGrid;
  RefPtr<DirectionalLight> light;
  RefPtr<AmbientLight> ambient;
  NoteStepper camera;
};
