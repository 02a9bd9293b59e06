#pragma once
// The layer's side of the test seam: the counters it advances, the lost
// state and the overrides it consults.
#include <string>
#include <vector>

#include "platform/d3d8/D3D8TestSeam.h"

// The counters the layer advances (inline: they are advanced per call).
extern D3D8Statistics d3d8CounterValues;
inline D3D8Statistics& d3d8Counters() { return d3d8CounterValues; }
// Present ends a frame: its figures become d3d8FrameStatistics().
void d3d8EndFrame();

// Lost-device state shared by every device.
bool d3d8IsLost();
// TestCooperativeLevel's answer while lost (advances the lost queries).
HRESULT d3d8LostAnswer();
// True while TestCooperativeLevel still answers D3DERR_DEVICELOST.
bool d3d8StillLost();
void d3d8MarkReset();
// True while draws and clears stop short of GL.
bool d3d8SkippingRasterWork();

void d3d8ApplyCapsOverride(D3DCAPS8& caps);
// The generated vertex source, as d3d8EditVertexShaders has it edited.
std::string d3d8EditedVertexShader(std::string source);
// What d3d8LimitGlContext asked for (0: no limit).
struct D3D8GlContextLimit {
  int version = 0;
  std::vector<std::string> missingExtensions;
  int largestTexture = 0;
  int largestRenderbuffer = 0;
};
const D3D8GlContextLimit& d3d8GlContextLimit();
// NULL when SDL's modes are in use.
const std::vector<std::vector<D3DDISPLAYMODE>>* d3d8DisplayModeOverride();
