/*
 * Captures the part in a layer's target; with no active part nothing is drawn, yet the target
 * stays switched and the frame's is returned.
 */
#include "parts/demo/DemoLayer.h"

#include "rendering/Renderer.h"

RefPtr<RenderTarget> DemoLayer::drawPartInto(RenderTarget* target) {
  Renderer* renderer = getRenderer();
  RefPtr<RenderTarget> frame = renderer->getTarget();
  renderer->setTarget(target);
  renderer->endScene();
  renderer->beginScene();
  if (Renderable* part = Renderable::getActivePart()) part->render(this, PassFlag::secondMain);
  renderer->endScene();
  renderer->beginScene();
  return frame;
}
