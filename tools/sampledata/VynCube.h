#pragma once
// The default data's VYN object, written by the scene graph's own VYN
// writer: one textured cube node "cube" and one point light "lamp".
#include <string>

bool writeVynCube(const std::string& path);
