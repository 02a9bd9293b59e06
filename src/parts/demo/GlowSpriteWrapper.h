#pragma once
// GlowSpriteWrapper: the demo's second overlay layer, the screen-space spots
// of Effect16 over the frame, their intensity following its controller
// (MidiAssignments::kGlowSpritesController). The layer itself stays on; the
// spot effect switches itself on and off with the smoothed level in each main
// pass, so its update (which comes before the render) works with the previous
// frame's intensity.
#include "effects/Effect16.h"
#include "foundation/RefPtr.h"
#include "parts/demo/DemoLayer.h"

class GlowSpriteWrapper : public DemoLayer {
 public:
  explicit GlowSpriteWrapper(PartSTDFunctions* parentPart) : DemoLayer(parentPart) {}

  void init();
  // Only the target: the layer is never switched by its level.
  void setLevel(float target) { targetLevel = target; }
  void update(double dt) override;
  void render(Renderable* requester, int passFlags) override;
  // The spots' intensity and on flag too, which every render sets.
  void keepSteppedState(KeptState& kept) override;

  Effect16* getSprites() { return sprites.get(); }
  double getTime() const { return time; }

 private:
  double time = 0.0;
  RefPtr<Effect16> sprites;
};
