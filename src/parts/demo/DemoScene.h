#pragma once
// DemoScene: what the demo part's twelve scenes share. A scene is a child of
// the demo part (its services forward there) with its own time, 0 after
// `create`. The demo part calls each scene's own `create`, `setGlow` and
// `load` directly (they are not virtual), `update` on every scene every
// frame and `render` only on the scene being shown; `render` is re-entered
// within a frame by the glow filter and the layers that draw the part again,
// so it must be safe to repeat.
//
// A scene places its camera only in a main pass: a pass whose flags have
// bit 1 set or equal 16 exactly.
#include "app/MidiAssignments.h"
#include "app/PartChild.h"
#include "rendering/RenderStateIds.h"

class Color;
class NoteStepper;
class Vector;

class DemoScene : public PartChild {
 public:
  explicit DemoScene(PartSTDFunctions* parentPart) : PartChild(parentPart) {}

  static bool isMainPass(int passFlags) {
    return (passFlags & PassFlag::normal) != 0 || passFlags == PassFlag::secondMain;
  }

  double getTime() const { return time; }

 protected:
  // The camera at `eye` looking at the origin, y up: how the stepped
  // cameras of most scenes are placed.
  void lookAtCentre(const Vector& eye);
  // The start of a render of a scene whose camera note steps `camera`
  // through the paths of `eye` (path index, scene time): the device's lights
  // off, the camera followed and, in a main pass, placed on its path looking
  // at the centre, lighting off, then target, depth and stencil cleared to
  // `background`.
  void startFrameOnCameraPath(NoteStepper& camera, Vector (*eye)(int, double), int passFlags,
                              const Color& background);

  double time = 0.0;
};

// The camera note (MidiAssignments::kCameraNote) steps a scene's camera
// through its fixed list, on the press or on the release of the note,
// wrapping to 0. `follow` is called with the note's state in every render of
// the scene; the index changes only then.
class NoteStepper {
 public:
  enum class Edge { press, release };
  NoteStepper(int stepCount, Edge stepEdge) : count(stepCount), edge(stepEdge) {}

  // True when this call stepped the index.
  bool follow(bool noteDown);
  int getIndex() const { return index; }
  void setIndex(int i) { index = i; }

  static constexpr int kCameraNote = MidiAssignments::kCameraNote;

 private:
  int count;
  Edge edge;
  int index = 0;
  bool wasDown = false;
};
