/*
 * Copies the device's reported limits into signed fields and turns single capability bits into
 * flags, so callers need neither the caps structure nor its masks.
 */
#include "rendering/DeviceCaps.h"

#include <climits>

namespace {
// Device limits are unsigned; the system compares them with ints.
int toInt(DWORD value) { return value > static_cast<DWORD>(INT_MAX) ? INT_MAX : static_cast<int>(value); }
}  // namespace

void DeviceCaps::fillFrom(const D3DCAPS8& caps) {
  maxVertexBlendMatrixIndex = toInt(caps.MaxVertexBlendMatrixIndex);
  // Clamping matters for limits with the top bit set: 0xFFFFFFFF becomes INT_MAX, where a plain
  // cast would give -1 and fail every comparison.
  maxVertexIndex = toInt(caps.MaxVertexIndex);
  maxPrimitiveCount = toInt(caps.MaxPrimitiveCount);
  maxActiveLights = toInt(caps.MaxActiveLights);
  maxTextureBlendStages = toInt(caps.MaxTextureBlendStages);
  dot3 = (caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3) != 0;
  bumpEnvMap = (caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) != 0;
  bumpEnvMapLuminance = (caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAPLUMINANCE) != 0;
  fogVertex = (caps.RasterCaps & D3DPRASTERCAPS_FOGVERTEX) != 0;
  fogRange = (caps.RasterCaps & D3DPRASTERCAPS_FOGRANGE) != 0;
  fogTable = (caps.RasterCaps & D3DPRASTERCAPS_FOGTABLE) != 0;
  maxTextureWidth = toInt(caps.MaxTextureWidth);
  maxTextureHeight = toInt(caps.MaxTextureHeight);
}
