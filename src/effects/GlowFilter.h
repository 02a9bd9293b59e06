#pragma once
// GlowFilter: the full-screen glow. At the end of its owner's main pass it
// has the active part draw the scene once more in the glow pass (only what
// glows is drawn brightly there) into a 256 x 256 source target, blurs that
// horizontally and then vertically by adding 2 x taps shifted copies with
// sine-shaped weights (shifts up to `radius` in texture coordinates), and
// adds the result onto the frame. Every owner passes taps 10, radius 0.05:
// the glow added is about 2.67 times as bright as the glow pass.
//
// Use: the part creates it, calls init(10, 0.05f) once, and renders it with
// its own pass flags as the last thing of its main pass; the filter acts
// when bit 1 is set (a bit test), so 1 and 17 run it, 4 and 16 do not. The
// part's render must cover the source target in the glow pass (clear it or
// draw a sky box): the filter does not clear it. What the frame had queued
// in deferred mode is drawn into the frame before the filter switches to
// its source target (Renderer::setTarget draws the queue first), so
// transparent things drawn before the filter stay in the picture.
//
// No time, no active flag: the owner decides whether to call its render.
#include "effects/Effect.h"
#include "foundation/RefPtr.h"
#include "rendering/RenderTarget.h"
#include "scene/Mesh.h"

class GlowFilter : public AnimatedRenderable {
 public:
  explicit GlowFilter(Renderer* renderer);

  void init(int tapCount, float blurRadius);

  void render(Renderable* requester, int passFlags) override;
  void update(double) override {}

  // Edge of the three square targets, whatever the screen size.
  static constexpr int kTargetSize = 256;

 private:
  enum class Direction { horizontal, vertical };
  // The 2 x taps shifted and weighted copies of one blur direction, as the
  // quads of one mesh: they never change, so each blur is one draw.
  RefPtr<Mesh> makeCopies(Direction direction) const;

  RefPtr<Mesh> quad;
  RefPtr<Mesh> horizontalCopies;
  RefPtr<Mesh> verticalCopies;
  RefPtr<RenderTarget> horizontalTarget;
  RefPtr<RenderTarget> verticalTarget;
  RefPtr<RenderTarget> sourceTarget;
  Renderer* renderer;
  int taps = 0;
  float radius = 0.0f;
};
