#pragma once
// The device limits the rest of the system consults, read once from the
// device's capabilities after it is created.
#include "foundation/Object.h"
#include "platform/d3d8/d3d8.h"

class DeviceCaps : public Object {
 public:
  void fillFrom(const D3DCAPS8& caps);

  int maxVertexBlendMatrixIndex = 0;
  int maxVertexIndex = 0;
  int maxPrimitiveCount = 0;
  int maxActiveLights = 0;
  int maxTextureBlendStages = 0;
  bool dot3 = false;
  bool bumpEnvMap = false;
  bool bumpEnvMapLuminance = false;
  bool fogVertex = false;
  bool fogRange = false;
  bool fogTable = false;
  int maxTextureWidth = 0;
  int maxTextureHeight = 0;
};
