#include "platform/d3d8/D3D8TestSeam.h"

#include "platform/d3d8/TestSeamState.h"

namespace {

struct SeamState {
  D3D8Statistics statistics;
  bool lost = false;
  int lostQueriesLeft = 0;
  D3D8CapsOverride capsOverride;
  std::vector<std::vector<D3DDISPLAYMODE>> modes;
  bool skipRasterWork = false;
};

SeamState& seam() {
  static SeamState state;
  return state;
}

}  // namespace

D3D8Statistics d3d8GetStatistics() { return seam().statistics; }
void d3d8ResetStatistics() { seam().statistics = D3D8Statistics(); }
D3D8Statistics& d3d8Counters() { return seam().statistics; }

void d3d8LoseDevice(int lostQueries) {
  seam().lost = true;
  seam().lostQueriesLeft = lostQueries;
}

bool d3d8IsLost() { return seam().lost; }

HRESULT d3d8LostAnswer() {
  if (!seam().lost) return D3D_OK;
  if (seam().lostQueriesLeft > 0) {
    --seam().lostQueriesLeft;
    return D3DERR_DEVICELOST;
  }
  return D3DERR_DEVICENOTRESET;
}

bool d3d8StillLost() { return seam().lost && seam().lostQueriesLeft > 0; }

void d3d8MarkReset() {
  seam().lost = false;
  seam().lostQueriesLeft = 0;
}

void d3d8OverrideCaps(D3D8CapsOverride hook) { seam().capsOverride = std::move(hook); }

void d3d8ApplyCapsOverride(D3DCAPS8& caps) {
  if (seam().capsOverride) seam().capsOverride(caps);
}

void d3d8OverrideDisplayModes(const std::vector<std::vector<D3DDISPLAYMODE>>& modesPerAdapter) {
  seam().modes = modesPerAdapter;
}

const std::vector<std::vector<D3DDISPLAYMODE>>* d3d8DisplayModeOverride() {
  return seam().modes.empty() ? nullptr : &seam().modes;
}

void d3d8SkipRasterWork(bool skip) { seam().skipRasterWork = skip; }
bool d3d8SkippingRasterWork() { return seam().skipRasterWork; }

void d3d8ClearTestSeam() {
  seam() = SeamState();
}
