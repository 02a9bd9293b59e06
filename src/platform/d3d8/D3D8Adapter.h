#pragma once
// The adapter object: SDL's displays as adapters, their modes in 32-bit
// and (synthesised, since the back buffer is ours) 16-bit formats, format
// checks that answer what the layer can really do, and device creation.
#include <vector>

#include "platform/d3d8/d3d8.h"

class D3D8Adapter : public IDirect3D8 {
 public:
  // NULL when SDL's video system cannot be started.
  static D3D8Adapter* create();

  ULONG AddRef() override { return ++references; }
  ULONG Release() override;
  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override;
  UINT GetAdapterModeCount(UINT adapter) override;
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice8** returnedDevice) override;

  bool validAdapter(UINT adapter) { return adapter < GetAdapterCount(); }

 private:
  D3D8Adapter() = default;
  ~D3D8Adapter() override;
  std::vector<D3DDISPLAYMODE> modes(UINT adapter);

  ULONG references = 1;
};

struct GLFeatures;

// What the layer implements on a context with `features`, before the test
// seam's override.
D3DCAPS8 layerCaps(UINT adapter, const GLFeatures& features);
// Format support as CheckDeviceFormat answers it.
bool layerSupports(DWORD usage, D3DRESOURCETYPE resourceType, D3DFORMAT format);
