#pragma once
// FadeGlowEffect: the demo's fourth overlay layer (its controller:
// MidiAssignments::kFadeGlowController). While on it replaces the picture:
// the whole part is drawn again into a 256 x 256 target, shrunk about the
// centre by the level into a second one, and blown back up to the whole
// screen with point sampling, so the frame turns into ever coarser blocks as
// the level rises; every block is multiplied, at double brightness, by one
// copy of the repeating pattern "FADEGLOW". The demo part draws no scene of
// its own in the main pass while this layer is on; the layer clears the frame
// before it draws, so the layers before it are wiped and those after it draw
// over it.
//
// The level follows its target without smoothing. Only the main pass draws
// the part again; any other pass leaves the layer idle.
#include "foundation/RefPtr.h"
#include "parts/demo/DemoLayer.h"
#include "rendering/RenderTarget.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class FadeGlowEffect : public DemoLayer {
 public:
  explicit FadeGlowEffect(PartSTDFunctions* parentPart) : DemoLayer(parentPart) {}

  void init();
  void update(double) override {}
  void render(Renderable* requester, int passFlags) override;

  // The part's scene drawn again (256 x 256) and its shrunken copy.
  RenderTarget* getSceneTarget() { return sceneTarget.get(); }
  RenderTarget* getShrinkTarget() { return shrinkTarget.get(); }
  // Pattern repeats across the screen at level g: 256 x (1 - g), once per
  // texel of the shrunken picture.
  static float patternRepeats(float g);

  static constexpr int kTargetSize = 256;

 private:
  void shrink(float g);
  void blowUp(RenderTarget* frame, float g);

  RefPtr<Mesh> quad;
  RefPtr<RenderTarget> sceneTarget;
  RefPtr<RenderTarget> shrinkTarget;
  RefPtr<Texture> pattern;
};
