#pragma once
// Errors a layer meets in the library beneath it that its caller is never
// told of (a GL error inside a device call, which Direct3D would not have
// raised): each is written to the debug channel by the layer and kept here,
// so that a test whose run met one fails (the test main's watch) unless
// the test provoked it on purpose and takes it itself.
#include <string>
#include <vector>

void sysRecordLayerError(const std::string& text);
// The errors recorded since the last take, oldest first; the kept ones are
// bounded, and a last entry counts those beyond the bound.
std::vector<std::string> sysTakeLayerErrors();
