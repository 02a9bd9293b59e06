#include "parts/ScriptedScenePart.h"

ScriptedScenePart::ScriptedScenePart(Renderer* partRenderer) : BasicPart(partRenderer, Color(0.45f, 0.30f, 0.10f, 1.0f)) {}
