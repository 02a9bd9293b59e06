/*
 * Keeps one process-wide state object, reached through seam(), that lets callers read the layer's
 * counters, simulate a lost device and replace capabilities, context limits, display modes and
 * vertex shader source. Counters are bumped elsewhere in d3d8CounterValues and d3d8GlCalls;
 * totals() combines them, and d3d8EndFrame() turns two successive totals into the figures of one
 * frame. The override setters only store a value, which the matching getter or apply function
 * hands out later. d3d8ClearTestSeam() puts both the state object and the counters back to their
 * defaults.
 */
#include "platform/d3d8/D3D8TestSeam.h"

#include "platform/d3d8/GL.h"
#include "platform/d3d8/TestSeamState.h"

D3D8Statistics d3d8CounterValues;

namespace {

struct SeamState {
  // Read whenever a SeamState is constructed, so assigning a fresh one in d3d8ClearTestSeam() also
  // brings the reported GL call count back to zero.
  uint64_t glCallsAtReset = d3d8GlCalls;
  D3D8Statistics atFrameStart;  // the totals when the last frame ended
  D3D8Statistics lastFrame;
  bool frameStarted = false;
  bool lost = false;
  int lostQueriesLeft = 0;
  D3D8CapsOverride capsOverride;
  D3D8GlContextLimit contextLimit;
  std::vector<std::vector<D3DDISPLAYMODE>> modes;
  bool skipRasterWork = false;
  D3D8VertexShaderEdit vertexShaderEdit;
};

SeamState& seam() {
  static SeamState state;
  return state;
}

// The totals since the program started, the GL calls included.
D3D8Statistics totals() {
  D3D8Statistics s = d3d8CounterValues;
  // d3d8GlCalls itself keeps running across resets; with 500 calls at the reset and 620 now, 120
  // are reported.
  s.glCalls = d3d8GlCalls - seam().glCallsAtReset;
  return s;
}

// Subtracts field by field, so a counter added to D3D8Statistics needs a line here too, or its
// frame figure stays zero.
D3D8Statistics difference(const D3D8Statistics& later, const D3D8Statistics& earlier) {
  D3D8Statistics d;
  d.renderStateCalls = later.renderStateCalls - earlier.renderStateCalls;
  d.textureStageCalls = later.textureStageCalls - earlier.textureStageCalls;
  d.textureCalls = later.textureCalls - earlier.textureCalls;
  d.transformCalls = later.transformCalls - earlier.transformCalls;
  d.otherStateCalls = later.otherStateCalls - earlier.otherStateCalls;
  d.drawCalls = later.drawCalls - earlier.drawCalls;
  d.primitives = later.primitives - earlier.primitives;
  d.clears = later.clears - earlier.clears;
  d.presents = later.presents - earlier.presents;
  d.programsBuilt = later.programsBuilt - earlier.programsBuilt;
  d.programBuildNanoseconds = later.programBuildNanoseconds - earlier.programBuildNanoseconds;
  d.programSwitches = later.programSwitches - earlier.programSwitches;
  d.glCalls = later.glCalls - earlier.glCalls;
  d.bytesUploaded = later.bytesUploaded - earlier.bytesUploaded;
  d.staticBufferRewrites = later.staticBufferRewrites - earlier.staticBufferRewrites;
  d.driverFences = later.driverFences - earlier.driverFences;
  return d;
}

}  // namespace

D3D8Statistics d3d8GetStatistics() { return totals(); }

void d3d8ResetStatistics() {
  SeamState& s = seam();
  d3d8CounterValues = D3D8Statistics();
  s.glCallsAtReset = d3d8GlCalls;
  s.atFrameStart = D3D8Statistics();
  s.lastFrame = D3D8Statistics();
  // The next d3d8EndFrame() then only sets a new starting point, so no frame that straddles the
  // reset is reported.
  s.frameStarted = false;
}


void d3d8EndFrame() {
  SeamState& s = seam();
  const D3D8Statistics now = totals();
  // The first call has no earlier total to subtract. If drawCalls stands at 10 on the first call
  // and 25 on the second, lastFrame holds 15.
  if (s.frameStarted) s.lastFrame = difference(now, s.atFrameStart);
  s.atFrameStart = now;
  s.frameStarted = true;
}

D3D8Statistics d3d8FrameStatistics() { return seam().lastFrame; }

void d3d8LoseDevice(int lostQueries) {
  seam().lost = true;
  seam().lostQueriesLeft = lostQueries;
}

bool d3d8IsLost() { return seam().lost; }

// Each call while lost uses up one query. After d3d8LoseDevice(2) the answers are
// D3DERR_DEVICELOST twice, then D3DERR_DEVICENOTRESET until d3d8MarkReset().
HRESULT d3d8LostAnswer() {
  if (!seam().lost) return D3D_OK;
  if (seam().lostQueriesLeft > 0) {
    --seam().lostQueriesLeft;
    return D3DERR_DEVICELOST;
  }
  return D3DERR_DEVICENOTRESET;
}

// Looks at the countdown without using up a query.
bool d3d8StillLost() { return seam().lost && seam().lostQueriesLeft > 0; }

void d3d8MarkReset() {
  seam().lost = false;
  seam().lostQueriesLeft = 0;
}

void d3d8OverrideCaps(D3D8CapsOverride hook) { seam().capsOverride = std::move(hook); }

void d3d8ApplyCapsOverride(D3DCAPS8& caps) {
  // Calling an empty std::function throws, so an unset hook is skipped and caps stays as passed.
  if (seam().capsOverride) seam().capsOverride(caps);
}

void d3d8LimitGlContext(int version, const std::vector<std::string>& missingExtensions, int largestTexture,
                        int largestRenderbuffer) {
  seam().contextLimit = {version, missingExtensions, largestTexture, largestRenderbuffer};
}

const D3D8GlContextLimit& d3d8GlContextLimit() { return seam().contextLimit; }

void d3d8OverrideDisplayModes(const std::vector<std::vector<D3DDISPLAYMODE>>& modesPerAdapter) {
  seam().modes = modesPerAdapter;
}

const std::vector<std::vector<D3DDISPLAYMODE>>* d3d8DisplayModeOverride() {
  // Only an empty outer list means no override. The pointer leads into the seam state, whose
  // contents change with the next override or clear.
  return seam().modes.empty() ? nullptr : &seam().modes;
}

void d3d8SkipRasterWork(bool skip) { seam().skipRasterWork = skip; }
bool d3d8SkippingRasterWork() { return seam().skipRasterWork; }

void d3d8EditVertexShaders(D3D8VertexShaderEdit edit) { seam().vertexShaderEdit = std::move(edit); }

std::string d3d8EditedVertexShader(std::string source) {
  if (seam().vertexShaderEdit) seam().vertexShaderEdit(source);
  return source;
}

void d3d8ClearTestSeam() {
  seam() = SeamState();
  d3d8CounterValues = D3D8Statistics();
}
