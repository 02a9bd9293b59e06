/*
 * Feeds the smoothed level to the spots as their intensity, and saves what that changes so that a
 * drawing done ahead of time can be undone.
 */
#include "parts/demo/GlowSpriteWrapper.h"

void GlowSpriteWrapper::init() {
  time = 0.0;
  sprites = RefPtr<Effect16>(new Effect16(getRenderer()));
  sprites->init();
  sprites->setActive(false);
  targetLevel = level = 0.0f;
}

void GlowSpriteWrapper::update(double dt) {
  if (!enabled) return;
  time += dt;
  sprites->update(dt);
}

void GlowSpriteWrapper::keepSteppedState(KeptState& kept) {
  DemoLayer::keepSteppedState(kept);
  Effect16* spots = sprites.get();
  // Before init there are no spots, and only the base layer's state is kept.
  if (spots == nullptr) return;
  const float intensity = spots->getIntensity();
  const bool on = spots->isActive();
  // Holds a plain pointer, so the spots must outlive the kept state.
  kept.onRestore([spots, intensity, on] {
    spots->setIntensity(intensity);
    spots->setActive(on);
  });
}

void GlowSpriteWrapper::render(Renderable* requester, int passFlags) {
  approachTarget();
  if (!drawsIn(passFlags)) return;
  sprites->setIntensity(level);
  sprites->render(requester, passFlags);
}
