/*
 * Draws the held filter; glowOn keeps an empty pointer from being used.
 */
#include "parts/demo/SceneGlow.h"

#include "parts/demo/DemoScene.h"

void SceneGlow::renderGlow(Renderable* requester, int passFlags) {
  if (glowOn && DemoScene::isMainPass(passFlags)) glow->render(requester, passFlags);
}
