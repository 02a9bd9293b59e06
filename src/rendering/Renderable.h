#pragma once
// The drawable interfaces. Everything that can be drawn is a Renderable;
// what is also animated per frame is an AnimatedRenderable. One part is the
// active part: effects and cube targets draw the whole scene again through it.
#include "foundation/Object.h"

class Renderable : public Object {
 public:
  Renderable() = default;
  // A destroyed part stops being the active one (nothing draws through it).
  ~Renderable() override {
    if (activePart == this) activePart = nullptr;
  }

  // requester: the object on whose behalf the scene is drawn (null from the
  // frame loop); passFlags: the pass bits (1 normal, 2 reflection, 4 glow,
  // 8 mirrored, 16 second full pass, 32 depth, cube face + 1 at bits 6-8).
  virtual void render(Renderable* requester, int passFlags) = 0;

  // Makes this object the active part; each part's constructor calls it.
  void setActivePart() { activePart = this; }
  static Renderable* getActivePart() { return activePart; }

 private:
  static Renderable* activePart;
};

class AnimatedRenderable : public Renderable {
 public:
  AnimatedRenderable() = default;

  // Advances the animation by dt seconds.
  virtual void update(double dt) = 0;
};
