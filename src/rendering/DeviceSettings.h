#pragma once
// How the device was asked for and what it was created with; owned by the
// Renderer and the source of the presentation parameters of every reset.
#include "foundation/Object.h"
#include "platform/d3d8/d3d8.h"

class DeviceSettings : public Object {
 public:
  bool fullScreen = false;
  bool stencil = false;
  int width = 0;
  int height = 0;
  HWND window = nullptr;
  D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
  D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
  D3DFORMAT windowedFormat = D3DFMT_UNKNOWN;
  D3DFORMAT fullScreenFormat = D3DFMT_UNKNOWN;
  int swapEffect = 0;
  bool softwareVertexProcessing = false;
  int fullScreenWidth = 0;
  int fullScreenHeight = 0;
  unsigned adapter = 0;
  int refreshRate = 0;
};
