#include "parts/EffectTestPart.h"

EffectTestPart::EffectTestPart(Renderer* partRenderer) : BasicPart(partRenderer, Color(0.10f, 0.40f, 0.20f, 1.0f)) {}
