#pragma once
// What the two bump-mapped reflective waters share: the bump map built from
// the picture "BUMP", and the animation of its 2 x 2 matrix.
#include "foundation/RefPtr.h"
#include "rendering/BumpEnvTexture.h"

class Renderer;

namespace BumpWater {

// The bump map from the picture "BUMP" at its own size, with mipmaps. A
// picture that cannot be read gives a flat map (no ripples) instead.
RefPtr<BumpEnvTexture> loadBumpMap(Renderer* renderer);

// The matrix at time t, amplitude `scale`: elements sin 2t, cos 2t,
// sin (2t + pi/8), cos (2t + pi/8), each times the scale.
void animate(BumpEnvTexture& bumpMap, double time, float scale);

}  // namespace BumpWater
