#pragma once
// ParticleViewerPart: the particle viewer ("mode" 4). Until its scenes exist it draws
// frames cleared to its own colour.
#include "parts/BasicPart.h"

class ParticleViewerPart : public BasicPart {
 public:
  explicit ParticleViewerPart(Renderer* renderer);
};
