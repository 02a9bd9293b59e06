#pragma once
// The test seam of the Direct3D 8 layer: counters of what reached the
// device, a lost device on demand, and overrides of the capabilities and of
// the display modes. Failures of single calls are injected by name through
// sysInjectFault (platform/sys/FaultInjection.h); the names are the method
// names ("CreateDevice", "CreateTexture", "SetRenderTarget", "Reset", ...).
// An injected "Present" fault loses the device.
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"

// What the device has been asked to do since the last reset of the counters,
// and what it did with GL for it.
struct D3D8Statistics {
  uint64_t renderStateCalls = 0;     // SetRenderState
  uint64_t textureStageCalls = 0;    // SetTextureStageState
  uint64_t textureCalls = 0;         // SetTexture
  uint64_t transformCalls = 0;       // SetTransform
  uint64_t otherStateCalls = 0;      // lights, material, viewport, clip planes, streams, FVF, indices
  uint64_t drawCalls = 0;            // DrawPrimitive and DrawIndexedPrimitive that drew
  uint64_t primitives = 0;           // primitives of those draws
  uint64_t clears = 0;
  uint64_t presents = 0;
  uint64_t programsBuilt = 0;        // generated programs compiled (cache misses)
  uint64_t programBuildNanoseconds = 0;  // wall time spent generating, compiling and linking them
  uint64_t programSwitches = 0;      // glUseProgram calls
  uint64_t glCalls = 0;              // GL entry points the layer called
  uint64_t bytesUploaded = 0;        // buffer, texture and world-matrix bytes sent to GL
  uint64_t staticBufferRewrites = 0; // unlocks that sent bytes again to a static buffer GL holds
  uint64_t driverFences = 0;         // fences closing a batch of drawing (DriverPacing)
};

D3D8Statistics d3d8GetStatistics();
void d3d8ResetStatistics();
// The figures of the last whole frame: from one Present to the next (all
// zero before the second Present).
D3D8Statistics d3d8FrameStatistics();

// Loses every device: Present answers D3DERR_DEVICELOST, TestCooperativeLevel
// answers D3DERR_DEVICELOST for `lostQueries` calls and then
// D3DERR_DEVICENOTRESET until a Reset succeeds.
void d3d8LoseDevice(int lostQueries = 1);

// Capabilities: the hook edits what GetDeviceCaps reports (both on the
// adapter object and on the device). An empty hook removes the override.
using D3D8CapsOverride = std::function<void(D3DCAPS8& caps)>;
void d3d8OverrideCaps(D3D8CapsOverride hook);

// GL context: the devices opened from now on take their context for one of
// version `version` (major * 10 + minor) at most and without the named
// extensions, as a driver that lacks them offers it, and with texture and
// cube-face edges of `largestTexture` and renderbuffer edges of
// `largestRenderbuffer` at most; the capabilities and the GL calls follow.
// 0 and no names: the context as the driver made it.
void d3d8LimitGlContext(int version, const std::vector<std::string>& missingExtensions = {}, int largestTexture = 0,
                        int largestRenderbuffer = 0);

// Display modes: a list per adapter replaces what SDL reports; the first mode
// of each list is the desktop mode. An empty list removes the override.
void d3d8OverrideDisplayModes(const std::vector<std::vector<D3DDISPLAYMODE>>& modesPerAdapter);

// Draws and clears are checked and counted as usual but not handed to GL,
// so that a benchmark can time everything on this side of GL alone.
void d3d8SkipRasterWork(bool skip);

// The source of every vertex program generated from now on passes through
// `edit` before it is compiled, so that a benchmark can draw through the
// layer with another form of one piece of it as its baseline. Programs
// already built stay as they are. An empty function removes the edit.
using D3D8VertexShaderEdit = std::function<void(std::string& source)>;
void d3d8EditVertexShaders(D3D8VertexShaderEdit edit);

// Removes every override, the lost state and the counters.
void d3d8ClearTestSeam();
