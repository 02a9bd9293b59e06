#pragma once
// GLSL 3.30 sources of the fixed-function pipeline described by a key.
#include <string>

#include "platform/d3d8/ProgramKey.h"

std::string generateVertexShader(const ProgramKey& key);
std::string generateFragmentShader(const ProgramKey& key);

// Whether the stage's colour or alpha operation reads its texture.
bool stageSamplesTexture(const StageKey& stage);
// Whether the stage's colour operation reads its texture (an unbound
// texture read by the colour operation ends the cascade).
bool stageColourReadsTexture(const StageKey& stage);
