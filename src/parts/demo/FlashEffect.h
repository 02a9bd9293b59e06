#pragma once
// FlashEffect: the demo's third overlay layer, a full-screen white quad added
// onto the frame, its brightness the smoothed level of its controller
// (MidiAssignments::kFlashController): a flash to white played with the
// fader. Below a level of 1e-7 the layer is off at once (the flash vanishes
// rather than fading), while its smoothed level goes on halving towards the
// target on every render; the next rise starts from there.
#include "foundation/RefPtr.h"
#include "parts/demo/DemoLayer.h"
#include "scene/Mesh.h"

class FlashEffect : public DemoLayer {
 public:
  explicit FlashEffect(PartSTDFunctions* parentPart) : DemoLayer(parentPart) {}

  void init();
  void update(double) override {}
  void render(Renderable* requester, int passFlags) override;

 private:
  RefPtr<Mesh> quad;
};
