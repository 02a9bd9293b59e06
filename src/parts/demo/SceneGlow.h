#pragma once
// SceneGlow: the glow option of the scenes that have one. The demo part
// hands every such scene its glow filter once (an empty pointer while the
// start option Glow is off); the scene keeps it and, when it holds one,
// draws it last in its main passes, over the finished frame.
#include "effects/GlowFilter.h"
#include "foundation/RefPtr.h"

class SceneGlow {
 public:
  void setGlow(RefPtr<GlowFilter> filter) {
    glow = filter;
    glowOn = !glow.isNull();
  }
  bool isGlowOn() const { return glowOn; }

 protected:
  // The glow over the frame: in a main pass, while the scene holds a filter.
  void renderGlow(Renderable* requester, int passFlags);

  RefPtr<GlowFilter> glow;
  bool glowOn = false;
};
