#pragma once
// Presentation parameters of the devices that tests and benchmarks make
// straight on the device layer, headless: windowed, one back buffer
// discarded on present, and an automatic depth-stencil buffer.
// Header-only, so only the executables that draw pull it in.
#include "platform/d3d8/d3d8.h"

inline D3DPRESENT_PARAMETERS windowedPresentParameters(HWND window, UINT size, D3DFORMAT format = D3DFMT_X8R8G8B8,
                                                       D3DFORMAT depth = D3DFMT_D24S8) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = size;
  pp.BackBufferHeight = size;
  pp.BackBufferFormat = format;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = window;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = depth;
  return pp;
}
