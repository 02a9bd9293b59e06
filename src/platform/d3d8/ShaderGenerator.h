#pragma once
// GLSL 3.30 sources of the fixed-function pipeline described by a key.
#include <string>

#include "platform/d3d8/ProgramKey.h"

std::string generateVertexShader(const ProgramKey& key);
std::string generateFragmentShader(const ProgramKey& key);
// The programs are written for canonical keys (ProgramKey::canonicalize).
