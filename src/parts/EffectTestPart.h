#pragma once
// EffectTestPart: the effect test part ("mode" 5). Until its scenes exist it draws
// frames cleared to its own colour.
#include "parts/BasicPart.h"

class EffectTestPart : public BasicPart {
 public:
  explicit EffectTestPart(Renderer* renderer);
};
