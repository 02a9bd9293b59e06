#pragma once
// ColoramaScene: a loaded object mirrored eight-fold floats in the middle of
// a closed room whose six walls are fields of 24 x 24 boxes rippling in a
// travelling wave, the whole room gently rocking, in distance fog. A camera
// circles the centre on one of five paths that the camera note steps through
// (on the release). kColoramaNote shows the object "colorama" instead of
// "dorinObj1"; kStrandsOffNote hides the sphere of strands. No glow.
//
// The wall boxes are added at the scene's first render (normally the one of
// `load`) and moved at every later one.
#include "effects/Effect12.h"
#include "effects/Effect20.h"
#include "effects/Effect35.h"
#include "effects/Effect37.h"
#include "foundation/RefPtr.h"
#include "parts/demo/DemoScene.h"

class ColoramaScene : public DemoScene {
 public:
  static constexpr int kWallSide = 24;
  static constexpr float kSpacing = 80.0f;
  static constexpr int kStrandsOffNote = MidiAssignments::kFirstVariantNote;
  static constexpr int kColoramaNote = MidiAssignments::kThirdVariantNote;
  static constexpr int kCameraPaths = 5;

  explicit ColoramaScene(PartSTDFunctions* parentPart);

  void create();
  void load();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  // The camera of path `index` at time t.
  static Vector cameraEye(int index, float t);
  // Box (i, j) of the wall field at time t.
  static Vector wallBox(int i, int j, float t);
  int getCameraIndex() const { return camera.getIndex(); }
  Effect35* getBoxes() { return boxes.get(); }

 private:
  void placeWallBoxes();
  void drawWalls(Renderable* requester, int passFlags);

  RefPtr<Effect12> figureMirror;
  RefPtr<Effect12> coloramaMirror;
  RefPtr<Effect35> boxes;
  RefPtr<Effect37> strands;
  RefPtr<Effect20> fog;
  NoteStepper camera{kCameraPaths, NoteStepper::Edge::release};
  bool wallsBuilt = false;
};
