/*
 * Blurs the active part's glow pass through a chain of small targets and adds the result to the
 * target that was current on entry. init makes the targets and the meshes of shifted copies;
 * render then feeds the source target through the horizontal copies, that result through the
 * vertical copies, and the last one through a plain quad. Without copies, render returns at once.
 */
#include "effects/GlowFilter.h"

#include "effects/BlendedDrawing.h"
#include "effects/FullScreenDrawing.h"
#include "effects/ScreenQuad.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

namespace {
constexpr float kPi = 3.14159265f;
const Color kTransparentBlack(0.0f, 0.0f, 0.0f, 0.0f);
}  // namespace

GlowFilter::GlowFilter(Renderer* filterRenderer) : renderer(filterRenderer) {}

void GlowFilter::init(int tapCount, float blurRadius) {
  quad = ScreenQuad::create(renderer);
  horizontalTarget = renderer->createRenderTarget();
  verticalTarget = renderer->createRenderTarget();
  sourceTarget = renderer->createRenderTarget();
  horizontalTarget->resize(kTargetSize, kTargetSize);
  verticalTarget->resize(kTargetSize, kTargetSize);
  sourceTarget->resize(kTargetSize, kTargetSize);
  radius = blurRadius;
  taps = tapCount;
  horizontalCopies = makeCopies(Direction::horizontal);
  verticalCopies = makeCopies(Direction::vertical);
}

// Copy i is shifted by (i - taps) x radius / taps and weighted by
// (sin(pi i / (2 taps)) / 2 + 1 / 2) / taps, from the program's sine table.
RefPtr<Mesh> GlowFilter::makeCopies(Direction direction) const {
  const int copies = 2 * taps;
  // Zero taps would divide by zero below. The null mesh returned instead also keeps render from
  // running.
  if (copies <= 0) return RefPtr<Mesh>();
  RefPtr<Mesh> made = ScreenQuad::create(renderer, copies);
  for (int i = 0; i < copies; ++i) {
    // With 10 taps and radius 0.05, copy 0 is shifted by -0.05 with weight 0.05, copy 10 is
    // unshifted with weight 0.1, and copy 19 is shifted by 0.045.
    const float shift = static_cast<float>(i - taps) * radius / static_cast<float>(taps);
    const float weight =
        (fastSin(kPi * static_cast<float>(i) / static_cast<float>(copies)) * 0.5f + 0.5f) / static_cast<float>(taps);
    if (direction == Direction::horizontal) {
      ScreenQuad::setTextureWindow(*made, -shift, 0.0f, 1.0f - shift, 1.0f, i);
    } else {
      ScreenQuad::setTextureWindow(*made, 0.0f, -shift, 1.0f, 1.0f - shift, i);
    }
    ScreenQuad::setColor(*made, Color(weight, weight, weight, 1.0f), i);
  }
  ScreenQuad::update(*made);
  return made;
}

void GlowFilter::render(Renderable*, int passFlags) {
  Renderable* part = Renderable::getActivePart();
  // Without a part there is no glow pass to draw, and nothing glows.
  if ((passFlags & PassFlag::normal) == 0 || horizontalCopies.isNull() || part == nullptr) return;
  RefPtr<RenderTarget> frame = renderer->getTarget();

  // The glow pass into the source target; the part covers it.
  renderer->setTarget(sourceTarget.get());
  renderer->endScene();
  renderer->beginScene();
  // The glow flag does not contain the normal bit, so if the part renders this filter again from
  // here, the test at the top returns and there is no recursion.
  part->render(this, PassFlag::glow);
  renderer->endScene();
  renderer->beginScene();

  // The full-screen view starts after the part has drawn, because the part needs its own frustum.
  FullScreenDrawing view(renderer);
  BlendedDrawing blended(renderer, BlendedDrawing::additive);
  // The copies overlap, and each must add its share whatever depth is already stored.
  renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareAlways);

  renderer->setTexture(0, sourceTarget.get());
  renderer->setTarget(horizontalTarget.get());
  // Additive drawing sums onto what the target holds, so without this the glow of earlier frames
  // would pile up.
  renderer->clear(3, kTransparentBlack, 0, 1.0f);
  // Outside the picture the copies read the border colour, black.
  renderer->setTextureState(0, TextureStateId::addressU, TextureStateValue::addressBorder);
  renderer->setTextureState(0, TextureStateId::addressV, TextureStateValue::addressBorder);
  horizontalCopies->renderMeshDisplay();

  renderer->setTexture(0, horizontalTarget.get());
  renderer->setTarget(verticalTarget.get());
  renderer->clear(3, kTransparentBlack, 0, 1.0f);
  verticalCopies->renderMeshDisplay();

  // The blurred glow added onto the frame.
  renderer->setTexture(0, verticalTarget.get());
  renderer->setTarget(frame.get());
  quad->renderMeshDisplay();

  renderer->setTextureState(0, TextureStateId::addressU, TextureStateValue::addressWrap);
  renderer->setTextureState(0, TextureStateId::addressV, TextureStateValue::addressWrap);
  renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareLessEqual);
}
