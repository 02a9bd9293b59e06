/*
 * Renders the fog before the sky box, because the sky is drawn in the states the fog sets.
 */
#include "parts/demo/FoggedSkyBox.h"

void FoggedSkyBox::create(Renderer* renderer) {
  sky = new SkyBox(renderer);
  sky->init("farbverl1");
  fog = new Effect20(renderer);
  fog->init();
  fog->setActive(false);
}

void FoggedSkyBox::render(Renderable* requester, int passFlags) {
  fog->render(requester, passFlags);
  sky->render(requester, passFlags);
}
