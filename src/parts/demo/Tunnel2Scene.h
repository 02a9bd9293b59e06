#pragma once
// Tunnel2Scene, played at half speed: a closed room whose six faces are one
// rippling chrome water surface drawn six times, with a bundle of simulated
// strands at its centre; kBundlesNote adds six more bundles around it. While
// kPictureNote is held a picture-in-picture slides across the screen: a
// private bubble scene drawn into a 256 x 256 target, shown on a small
// screen-fixed quad over a slightly larger frame textured "tunnel2". The
// camera note steps the camera through four positions on its press. It draws
// only in the main passes and has no glow.
//
// The picture's place belongs to the class, not to an instance: each new
// press of kPictureNote starts it at a new place (x from -0.4 to 0), from
// where it slides right by a third of a unit per scene second.
#include "effects/Effect15.h"
#include "effects/Effect25.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "parts/demo/BubbleScene.h"
#include "parts/demo/DemoScene.h"
#include "parts/demo/KeptState.h"
#include "rendering/RenderTarget.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Tunnel2Scene : public DemoScene {
 public:
  explicit Tunnel2Scene(PartSTDFunctions* parentPart) : DemoScene(parentPart) {}

  void create();
  void load();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;
  // The picture's place and clock, which a render with kPictureNote held
  // steps.
  void keepSteppedState(KeptState& kept);

  Effect15* getChromeWater() { return chromeWater.get(); }
  Effect25* getSpikes() { return spikes.get(); }
  BubbleScene* getInnerScene() { return innerScene.get(); }
  RenderTarget* getInnerTarget() { return innerTarget.get(); }
  Mesh* getScreenQuad() { return screenQuad.get(); }
  int getCameraIndex() const { return camera.getIndex(); }
  // The eye of camera position i at scene time t, looking at the origin.
  static Vector cameraEye(int i, double t);
  // The placement of face f (floor, ceiling, left, right, near, far) of the
  // water room.
  static Matrix waterFace(int f);
  static float getPictureX() { return pictureX; }
  static float getPictureY() { return pictureY(); }

  static constexpr int kInnerTargetSize = 256;
  static constexpr int kPictureNote = MidiAssignments::kFirstVariantNote;
  static constexpr int kBundlesNote = MidiAssignments::kThirdVariantNote;

 private:
  void buildScreenQuad();
  void drawWaterRoom(Renderable* requester, int passFlags);
  void drawStrands(Renderable* requester, int passFlags);
  void drawPicture(Renderable* requester, int passFlags);
  static float pictureY();

  RefPtr<Effect15> chromeWater;
  RefPtr<Effect25> spikes;
  RefPtr<BubbleScene> innerScene;
  RefPtr<RenderTarget> innerTarget;
  RefPtr<Texture> frameTexture;
  RefPtr<Mesh> screenQuad;
  NoteStepper camera{4, NoteStepper::Edge::press};

  static float pictureX;
  static float pictureSeed;
  static bool pictureShown;
  static double pictureLastTime;
  static bool pictureClockStarted;
};
