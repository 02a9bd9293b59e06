#pragma once
// Tronic3Scene: an endless diamond-shaped tunnel of 2000 small textured boxes
// scrolling towards the viewer, seen from one of four camera positions that
// the camera note steps through (on the release). kSphereBoxNote adds the
// sphere in the clipped box (in main passes), kLightningNote flickering
// lightning somewhere in a 100-unit cube around the centre. No glow.
#include "effects/Effect18.h"
#include "effects/Effect33.h"
#include "effects/Effect35.h"
#include "foundation/RefPtr.h"
#include "parts/demo/DemoScene.h"

class Tronic3Scene : public DemoScene {
 public:
  static constexpr int kBoxes = 2000;
  static constexpr float kBoxHalfSize = 10.0f;
  static constexpr int kSphereBoxNote = MidiAssignments::kFirstVariantNote;
  static constexpr int kLightningNote = MidiAssignments::kThirdVariantNote;
  static constexpr int kCameraPositions = 4;

  explicit Tronic3Scene(PartSTDFunctions* parentPart);

  void create();
  void load();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  // Where box placement draws its random numbers: a, b and a side of the
  // diamond give the box's place in one copy of the field.
  static Vector boxPosition(float a, float b, int side, int segment, float segmentLength);
  static Vector cameraEye(int index);
  // How far the field is moved along z at the scene's time.
  float scrollOffset() const;
  int getCameraIndex() const { return camera.getIndex(); }
  Effect35* getBoxes() { return boxes.get(); }

 private:
  RefPtr<Effect18> lightning;
  RefPtr<Effect33> sphereBox;
  RefPtr<Effect35> boxes;
  float segmentLength = 400.0f;
  int segmentCount = 4;
  NoteStepper camera{kCameraPositions, NoteStepper::Edge::release};
};
