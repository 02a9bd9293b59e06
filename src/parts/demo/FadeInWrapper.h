#pragma once
// FadeInWrapper: a full-screen picture fading in through the grey mask
// "einblend1" (Effect11), its progress the smoothed level. The demo part has
// two: the logo picture, added onto the frame (its controller:
// MidiAssignments::kLogoPictureController), and the end screen, drawn opaque
// (alpha blending locked off while it draws) once the demo part latches it.
// The picture is drawn with an identity camera and without fog.
#include "effects/Effect11.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "parts/demo/DemoLayer.h"

class FadeInWrapper : public DemoLayer {
 public:
  explicit FadeInWrapper(PartSTDFunctions* parentPart) : DemoLayer(parentPart) {}

  // blending true adds the picture to the frame, false draws it opaque.
  void init(const String& picture, bool blending);
  void update(double dt) override;
  void render(Renderable* requester, int passFlags) override;

  Effect11* getFadeIn() { return fadeIn.get(); }
  bool isBlending() const { return blending; }
  double getTime() const { return time; }

 private:
  RefPtr<Effect11> fadeIn;
  double time = 0.0;
  bool blending = true;
};
