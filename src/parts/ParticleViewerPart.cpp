#include "parts/ParticleViewerPart.h"

ParticleViewerPart::ParticleViewerPart(Renderer* partRenderer) : BasicPart(partRenderer, Color(0.40f, 0.10f, 0.40f, 1.0f)) {}
