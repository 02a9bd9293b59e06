#include "parts/ScriptedScenePart.h"

ScriptedScenePart::ScriptedScenePart(Renderer* renderer) : BasicPart(renderer, Color(0.45f, 0.30f, 0.10f, 1.0f)) {}
