#pragma once
// DemoLayer: the base of the demo part's overlay layers. A layer is a child
// of the demo part (its services forward there) with an on flag, set through
// the one operation every layer adds, `setEnabled`, and a target level that
// the demo part sets every frame before anything is drawn. Most layers
// switch themselves on for a level of at least 1e-7 and move a smoothed
// level halfway towards the target on every render; each layer keeps or
// replaces these rules.
#include "app/PartChild.h"
#include "foundation/RefPtr.h"
#include "parts/demo/KeptState.h"
#include "rendering/RenderStateIds.h"
#include "rendering/RenderTarget.h"

class DemoLayer : public PartChild {
 public:
  explicit DemoLayer(PartSTDFunctions* parentPart) : PartChild(parentPart) {}

  virtual void setEnabled(bool on) { enabled = on; }
  bool isEnabled() const { return enabled; }

  // The usual rule: the target, and on at or above the threshold.
  void setLevel(float target) {
    targetLevel = target;
    setEnabled(target >= kOnThreshold);
  }
  // The warm-up of the demo part's load: one update of no time, one main
  // pass.
  void load() {
    update(0.0);
    render(nullptr, PassFlag::normal);
  }
  float getLevel() const { return level; }
  float getTargetLevel() const { return targetLevel; }
  // Writes down what a render may step: the on flag and both levels; a
  // layer that steps more in its render keeps that too.
  virtual void keepSteppedState(KeptState& kept) {
    kept.keep(enabled);
    kept.keep(targetLevel);
    kept.keep(level);
  }

  static constexpr float kOnThreshold = 1e-7f;

 protected:
  // The smoothed level moves halfway towards the target.
  void approachTarget() { level += (targetLevel - level) / 2.0f; }
  // Layers draw only while on, and only in the main pass itself.
  bool drawsIn(int passFlags) const { return enabled && passFlags == PassFlag::normal; }
  // The whole part drawn again into `target` in the second main pass (in
  // which the layers draw nothing), in a scene bracket of its own; what the
  // frame had queued is drawn into the frame first. Returns the frame's own
  // target, which stays to be set back by the caller.
  RefPtr<RenderTarget> drawPartInto(RenderTarget* target);

  bool enabled = false;
  float targetLevel = 0.0f;
  float level = 0.0f;
};
