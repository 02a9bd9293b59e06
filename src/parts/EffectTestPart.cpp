#include "parts/EffectTestPart.h"

EffectTestPart::EffectTestPart(Renderer* renderer) : BasicPart(renderer, Color(0.10f, 0.40f, 0.20f, 1.0f)) {}
