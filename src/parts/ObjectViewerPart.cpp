#include "parts/ObjectViewerPart.h"

ObjectViewerPart::ObjectViewerPart(Renderer* renderer) : BasicPart(renderer, Color(0.10f, 0.20f, 0.45f, 1.0f)) {}
