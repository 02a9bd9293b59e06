#include "parts/ObjectViewerPart.h"

ObjectViewerPart::ObjectViewerPart(Renderer* partRenderer) : BasicPart(partRenderer, Color(0.10f, 0.20f, 0.45f, 1.0f)) {}
