/*
 * Moves a set of line strands over a sphere and draws them. The effect hands its clock to each
 * strand set before rendering it, and the set steps its chains and refills its buffers only in the
 * normal pass; a pass with the secondMain bit redraws what that step left. Root positions are
 * worked out afresh from strand number and time, so only the chains carry state from one step to
 * the next.
 */
#include "effects/Effect37.h"

#include <cmath>

#include "rendering/Renderer.h"

namespace {

constexpr float kPi = 3.14159265f;

// Half brightness at the root, full in the middle, about 0.6 at the tip.
float brightInTheMiddle(int k) {
  return 0.5f + 0.5f * std::sin((1.0f - static_cast<float>(k) / 16.0f) * kPi);
}

}  // namespace

SphereStrandSet::SphereStrandSet(Renderer* owner, int strands, int segments)
    : LineStrands(owner, strands, segments, kFollowFactor, kSegmentLength) {
  // The set's time is still 0 here, so each chain starts around the place its root has at time 0.
  for (int r = 0; r < strandCount; ++r) scatterAround(r, rootPoint(r));
  createBuffers(brightInTheMiddle);
}

Vector SphereStrandSet::rootPoint(int r) const {
  const float n = static_cast<float>(r);
  const float s = time / 15.0f;
  const float inner = 1.11f * n + 1.33f * s;
  const float a = std::sin(std::sin(inner) + 2.11f * n + 1.07f * s);
  const float b = std::cos(std::cos(inner) + 1.07f * n + 2.11f * s);
  const float c = std::sin(std::cos(inner) + 1.07f * n + 2.11f * s);
  const float d = std::cos(std::sin(inner) + 2.11f * n + 1.07f * s);
  Matrix aboutX, aboutY;
  // Both angles stay within 1.3 pi either way, since a, b, c and d lie in -1..1. The rotations
  // keep the unit length, so the scaling at the end puts the root at kRadius from the centre.
  aboutX.setRotationX((a + 0.3f * c) * kPi);
  aboutY.setRotationY((b + 0.3f * d) * kPi);
  Vector root(0.0f, 0.0f, 1.0f);
  root.transformCoord(aboutX);
  root.transformCoord(aboutY);
  root.scale(kRadius);
  return root;
}

void SphereStrandSet::update() {
  for (int r = 0; r < strandCount; ++r) pullBehind(r, rootPoint(r));
}

void SphereStrandSet::render(Renderable*, int passFlags) {
  const Matrix saved = renderer->getObjectTransform(0);
  if (passFlags == PassFlag::normal) {
    update();
    fillBuffers();
  }
  if (passFlags == PassFlag::normal || (passFlags & PassFlag::secondMain) != 0) drawLines();
  renderer->setObjectTransform(saved, 0);
}

Effect37::Effect37(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect37::init() {
  time = 0.0;
  strandSets.setCount(0);
  strandSets.add(RefPtr<SphereStrandSet>(new SphereStrandSet(renderer, kStrands, kSegments)));
}

void Effect37::render(Renderable* requester, int passFlags) {
  if (!active || !drawsInMainOrGlowPasses(passFlags)) return;
  renderer->setObjectTransform(objectMatrix, 0);
  LineStrands::unlitUntextured(renderer);
  BlendedDrawing blended(renderer, LineStrands::kBlendFactors);
  for (int i = 0; i < strandSets.getCount(); ++i) {
    renderer->setObjectTransform(objectMatrix, 0);
    strandSets[i]->setTime(static_cast<float>(time));
    strandSets[i]->render(requester, passFlags);
  }
}
