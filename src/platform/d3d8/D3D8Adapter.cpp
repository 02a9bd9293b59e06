/*
 * Answers the Direct3D 8 adapter questions from SDL's video displays, one adapter for each
 * display, and creates the device. A display mode override, when present, replaces SDL's displays
 * and modes in the count, the lists and the current mode. Format questions go through
 * layerSupports and capabilities through layerCaps, which are free functions and need no adapter
 * object. Calls that name an adapter check it before using it as an index, and sysShouldFail lets
 * a named call fail on demand.
 */
#include "platform/d3d8/D3D8Adapter.h"

#include <SDL.h>

#include <cstring>

#include "platform/d3d8/D3D8Device.h"
#include "platform/d3d8/FormatInfo.h"
#include "platform/d3d8/GLFeatures.h"
#include "platform/d3d8/TestSeamState.h"
#include "platform/sys/FaultInjection.h"

namespace {

// The software device type of Direct3D 8 is refused along with unknown values.
bool validDeviceType(D3DDEVTYPE type) { return type == D3DDEVTYPE_HAL || type == D3DDEVTYPE_REF; }

// A format without a case of its own is reported as X8R8G8B8, so the caller gets a display format
// in every case.
D3DFORMAT formatOfSdl(Uint32 format) {
  switch (format) {
    case SDL_PIXELFORMAT_RGB565: return D3DFMT_R5G6B5;
    case SDL_PIXELFORMAT_RGB555: return D3DFMT_X1R5G5B5;
    case SDL_PIXELFORMAT_ARGB1555: return D3DFMT_A1R5G5B5;
    case SDL_PIXELFORMAT_RGB24: return D3DFMT_R8G8B8;
    case SDL_PIXELFORMAT_ARGB8888: return D3DFMT_A8R8G8B8;
    default: return D3DFMT_X8R8G8B8;
  }
}

// A null text becomes an empty string. strncpy writes no terminator when the text fills the whole
// length, so the last byte is set by hand.
void copyText(char* destination, const char* text) {
  std::strncpy(destination, text != nullptr ? text : "", MAX_DEVICE_IDENTIFIER_STRING - 1);
  destination[MAX_DEVICE_IDENTIFIER_STRING - 1] = '\0';
}

}  // namespace

// A caller built against another SDK version gets null, as does one for whom SDL's video cannot
// start.
IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION || sysShouldFail("Direct3DCreate8")) return nullptr;
  return D3D8Adapter::create();
}

// SDL counts the starts of a subsystem, so this one is paired with the quit in the destructor.
// When the start fails no object is made, and no quit follows.
D3D8Adapter* D3D8Adapter::create() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  return new D3D8Adapter();
}

D3D8Adapter::~D3D8Adapter() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

// The count is copied first because the member is gone once the object has deleted itself.
ULONG D3D8Adapter::Release() {
  const ULONG left = --references;
  if (left == 0) delete this;
  return left;
}

UINT D3D8Adapter::GetAdapterCount() {
  if (const auto* forced = d3d8DisplayModeOverride()) return static_cast<UINT>(forced->size());
  const int count = SDL_GetNumVideoDisplays();
  // SDL reports an error as a negative number, which would turn into a huge count if cast
  // directly.
  return count > 0 ? static_cast<UINT>(count) : 0;
}

HRESULT D3D8Adapter::GetAdapterIdentifier(UINT adapter, DWORD /*flags*/, D3DADAPTER_IDENTIFIER8* identifier) {
  if (identifier == nullptr) return D3DERR_INVALIDCALL;
  // Cleared before the other checks, so a failed call with a valid pointer leaves zeros and no
  // stale text.
  std::memset(identifier, 0, sizeof(*identifier));
  if (!validAdapter(adapter) || sysShouldFail("GetAdapterIdentifier")) return D3DERR_INVALIDCALL;
  const char* name = d3d8DisplayModeOverride() ? "Display" : SDL_GetDisplayName(static_cast<int>(adapter));
  copyText(identifier->Description, name);
  copyText(identifier->Driver, SDL_GetCurrentVideoDriver());
  return D3D_OK;
}

// Modes as Direct3D lists them: smallest first, each size in R5G6B5 (the
// back buffer quantises for real) and in the display's 32-bit format.
std::vector<D3DDISPLAYMODE> D3D8Adapter::modes(UINT adapter) {
  if (const auto* forced = d3d8DisplayModeOverride()) {
    return adapter < forced->size() ? (*forced)[adapter] : std::vector<D3DDISPLAYMODE>();
  }
  std::vector<D3DDISPLAYMODE> list;
  const int count = SDL_GetNumDisplayModes(static_cast<int>(adapter));
  // SDL lists the largest modes first, so the loop runs backwards. A mode that cannot be read is
  // skipped and leaves no gap in the numbering.
  for (int i = count - 1; i >= 0; --i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(static_cast<int>(adapter), i, &mode) != 0) continue;
    const UINT w = static_cast<UINT>(mode.w), h = static_cast<UINT>(mode.h);
    const UINT rate = static_cast<UINT>(mode.refresh_rate);
    list.push_back({w, h, rate, D3DFMT_R5G6B5});
    const D3DFORMAT own = formatOfSdl(mode.format);
    // A display already in R5G6B5 gets X8R8G8B8 as its second entry; otherwise the same mode would
    // be listed twice. So 640 x 480 in RGB565 gives one R5G6B5 and one X8R8G8B8 entry.
    list.push_back({w, h, rate, own == D3DFMT_R5G6B5 ? D3DFMT_X8R8G8B8 : own});
  }
  return list;
}

UINT D3D8Adapter::GetAdapterModeCount(UINT adapter) {
  if (!validAdapter(adapter)) return 0;
  return static_cast<UINT>(modes(adapter).size());
}

// The list is built afresh on each call, so a mode number matches GetAdapterModeCount only while
// the display's modes stay the same.
HRESULT D3D8Adapter::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) {
  if (displayMode == nullptr || !validAdapter(adapter)) return D3DERR_INVALIDCALL;
  const auto list = modes(adapter);
  if (mode >= list.size()) return D3DERR_INVALIDCALL;
  *displayMode = list[mode];
  return D3D_OK;
}

HRESULT D3D8Adapter::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
  if (displayMode == nullptr || !validAdapter(adapter) || sysShouldFail("GetAdapterDisplayMode")) {
    return D3DERR_INVALIDCALL;
  }
  if (const auto* forced = d3d8DisplayModeOverride()) {
    // The first forced mode serves as the current one, so an empty list has none to report.
    if ((*forced)[adapter].empty()) return D3DERR_INVALIDCALL;
    *displayMode = (*forced)[adapter].front();
    return D3D_OK;
  }
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &mode) != 0) return D3DERR_INVALIDCALL;
  *displayMode = {static_cast<UINT>(mode.w), static_cast<UINT>(mode.h), static_cast<UINT>(mode.refresh_rate),
                  formatOfSdl(mode.format)};
  return D3D_OK;
}

// The two formats are checked separately and need not match. Bad arguments give an invalid call,
// while a format that is no display format is merely not available.
HRESULT D3D8Adapter::CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT displayFormat,
                                     D3DFORMAT backBufferFormat, BOOL /*windowed*/) {
  if (sysShouldFail("CheckDeviceType")) return D3DERR_NOTAVAILABLE;
  if (!validAdapter(adapter) || !validDeviceType(deviceType)) return D3DERR_INVALIDCALL;
  if (!isDisplayFormat(displayFormat) || !isDisplayFormat(backBufferFormat)) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

// Depth use is tested first and decides alone when both usage bits are set. Without either bit, a
// known format passes for surfaces and textures, a cube texture also needs a colour format, and
// other resource types such as volumes are refused.
bool layerSupports(DWORD usage, D3DRESOURCETYPE resourceType, D3DFORMAT format) {
  const FormatInfo* info = findFormat(format);
  if (info == nullptr) return false;
  // Depth formats make depth surfaces and depth textures (sampled with a
  // depth comparison), never cube faces.
  if (usage & D3DUSAGE_DEPTHSTENCIL) {
    return info->depth && (resourceType == D3DRTYPE_SURFACE || resourceType == D3DRTYPE_TEXTURE);
  }
  if (usage & D3DUSAGE_RENDERTARGET) {
    return info->renderable && (resourceType == D3DRTYPE_SURFACE || resourceType == D3DRTYPE_TEXTURE ||
                                resourceType == D3DRTYPE_CUBETEXTURE);
  }
  switch (resourceType) {
    case D3DRTYPE_SURFACE:
    case D3DRTYPE_TEXTURE: return true;
    case D3DRTYPE_CUBETEXTURE: return !info->depth;
    default: return false;
  }
}

HRESULT D3D8Adapter::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                       D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  if (sysShouldFail("CheckDeviceFormat")) return D3DERR_NOTAVAILABLE;
  if (!validAdapter(adapter) || !validDeviceType(deviceType) || !isDisplayFormat(adapterFormat)) {
    return D3DERR_INVALIDCALL;
  }
  return layerSupports(usage, resourceType, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Any renderable colour format goes with any depth format; no pairing by bit depth is demanded.
HRESULT D3D8Adapter::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                            D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
  if (sysShouldFail("CheckDepthStencilMatch")) return D3DERR_NOTAVAILABLE;
  if (!validAdapter(adapter) || !validDeviceType(deviceType) || !isDisplayFormat(adapterFormat)) {
    return D3DERR_INVALIDCALL;
  }
  const FormatInfo* colour = findFormat(renderTargetFormat);
  if (colour == nullptr || !colour->renderable || !isDepthFormat(depthStencilFormat)) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

D3DCAPS8 layerCaps(UINT adapter, const GLFeatures& features) {
  // Starts from zeros, so a capability not set below reads as absent; the shader versions, for
  // example, stay 0.
  D3DCAPS8 caps{};
  caps.DeviceType = D3DDEVTYPE_HAL;
  caps.AdapterOrdinal = adapter;
  caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  caps.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                    D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ZBIAS;
  // Anisotropic filtering and mirror-once addressing where the driver has
  // them; Direct3D on hardware without them reports the same.
  if (features.anisotropy) caps.RasterCaps |= D3DPRASTERCAPS_ANISOTROPY;
  caps.ZCmpCaps = 0xFF;
  caps.AlphaCmpCaps = 0xFF;
  caps.SrcBlendCaps = 0x1FFF;
  caps.DestBlendCaps = 0x1FFF;
  caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP |
                     D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
  caps.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                            D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV |
                            (features.mirrorClamp ? D3DPTADDRESSCAPS_MIRRORONCE : 0);
  // The driver's largest texture, at most the layer's own largest edge.
  caps.MaxTextureWidth = static_cast<DWORD>(features.largestTexture(false));
  caps.MaxTextureHeight = static_cast<DWORD>(features.largestTexture(false));
  caps.MaxTextureRepeat = 8192;
  caps.MaxTextureAspectRatio = 4096;
  // 1 is the value for no anisotropic filtering, in step with the raster flag left out above.
  caps.MaxAnisotropy = features.anisotropy ? static_cast<DWORD>(features.maxAnisotropy) : 1;
  caps.StencilCaps = 0xFF;
  caps.FVFCaps = 8;  // texture coordinate sets
  // Every operation but premodulate.
  caps.TextureOpCaps = 0x03FFFFFF & ~D3DTEXOPCAPS_PREMODULATE;
  caps.MaxTextureBlendStages = 8;
  caps.MaxSimultaneousTextures = 8;
  caps.MaxActiveLights = 8;
  caps.MaxUserClipPlanes = 8;
  caps.MaxVertexBlendMatrices = 4;
  caps.MaxVertexBlendMatrixIndex = 255;
  caps.MaxPointSize = 255.0f;
  caps.MaxPrimitiveCount = 0xFFFFF;
  caps.MaxVertexIndex = 0xFFFFFF;
  caps.MaxStreams = 1;
  caps.MaxStreamStride = 255;
  return caps;
}

HRESULT D3D8Adapter::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) {
  if (caps == nullptr || !validAdapter(adapter) || !validDeviceType(deviceType)) return D3DERR_INVALIDCALL;
  // Before a device has opened a context, the 3.3 core baseline.
  *caps = layerCaps(adapter, GLFeatures::lastLearned());
  // Applied last, so an override wins over the values computed from the driver.
  d3d8ApplyCapsOverride(*caps);
  return D3D_OK;
}

// The result pointer is cleared before the other checks and filled only on success, so a failed
// call leaves null. The device type is checked but not passed on, so both accepted types create
// the same kind of device.
HRESULT D3D8Adapter::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                                  D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** returnedDevice) {
  if (returnedDevice == nullptr) return D3DERR_INVALIDCALL;
  *returnedDevice = nullptr;
  if (sysShouldFail("CreateDevice")) return D3DERR_NOTAVAILABLE;
  if (!validAdapter(adapter) || !validDeviceType(deviceType) || parameters == nullptr) return D3DERR_INVALIDCALL;
  // Other behaviour flags are masked off before the comparison. Software and hardware together
  // equal none of the three values and are refused, as is no kind at all.
  const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                            D3DCREATE_MIXED_VERTEXPROCESSING);
  // Exactly one vertex-processing kind, as Direct3D demands.
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_MIXED_VERTEXPROCESSING) {
    return D3DERR_INVALIDCALL;
  }
  // The window in the parameters goes before the focus window, which serves only when the former
  // is null.
  HWND window = parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow;
  D3D8Device* device = nullptr;
  const HRESULT result = D3D8Device::create(this, adapter, window, *parameters, &device);
  if (FAILED(result)) return result;
  *returnedDevice = device;
  return D3D_OK;
}
