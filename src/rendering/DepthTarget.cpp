/*
 * Makes a colour texture and a depth texture of the same requested size, each with a surface to
 * draw into. Creation first drops the previous resources, and publishes the new size only after
 * both pairs exist.
 */
#include "rendering/DepthTarget.h"

#include "platform/sys/LoadPhases.h"
#include "rendering/Renderer.h"

// The qualified call states that this class's version runs, as virtual dispatch in a destructor
// goes no further down.
DepthTarget::~DepthTarget() { DepthTarget::releaseResources(); }

void DepthTarget::releaseResources() {
  RenderTarget::releaseResources();
  if (depthTexture != nullptr) depthTexture->Release();
  depthTexture = nullptr;
}

void DepthTarget::create() {
  LoadPhases::Scope phase(LoadPhase::texturesCreated);
  releaseResources();
  IDirect3DDevice8* device = renderer->getDevice();
  const TargetFormats formats = backBufferFormats(*renderer);
  if (!createTargetTexture(device, requestedWidth, requestedHeight, D3DUSAGE_RENDERTARGET, formats.colour.Format,
                           texture, surface, "DepthTarget::create - texturecreation failed",
                           "DepthTarget::create - targetcreation failed") ||
      !createTargetTexture(device, requestedWidth, requestedHeight, D3DUSAGE_DEPTHSTENCIL, formats.depth.Format,
                           depthTexture, depthSurface, "DepthTarget::create - depthTextureCreation failed",
                           "DepthTarget::create - depthTargetCreation failed")) {
    return;
  }
  // Reached only when both textures were made; a failure returns before the size is set.
  width = requestedWidth;
  height = requestedHeight;
  createSystemCopy(device, width, height, formats.colour.Format, systemCopy);
}

// Stencil bits are not counted: D24S8 gives 24 and D15S1 gives 15.
int DepthTarget::getDepthBits() {
  if (depthSurface == nullptr) return 0;
  D3DSURFACE_DESC desc{};
  depthSurface->GetDesc(&desc);
  switch (desc.Format) {
    case D3DFMT_D15S1: return 15;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return 16;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: return 24;
    case D3DFMT_D32: return 32;
    default: return 0;
  }
}
