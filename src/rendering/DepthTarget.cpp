#include "rendering/DepthTarget.h"

#include "foundation/Diagnostics.h"
#include "platform/sys/LoadPhases.h"
#include "rendering/Renderer.h"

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
  D3DSURFACE_DESC colour{};
  D3DSURFACE_DESC depth{};
  {
    RefPtr<RenderTarget> backBuffer = renderer->getTarget();
    if (backBuffer->getSurface() != nullptr) backBuffer->getSurface()->GetDesc(&colour);
    if (backBuffer->getDepthSurface() != nullptr) backBuffer->getDepthSurface()->GetDesc(&depth);
  }
  const UINT w = static_cast<UINT>(requestedWidth);
  const UINT h = static_cast<UINT>(requestedHeight);
  if (FAILED(device->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, colour.Format, D3DPOOL_DEFAULT, &texture))) {
    texture = nullptr;
    fatalError("DepthTarget::create - texturecreation failed");
    return;
  }
  if (FAILED(texture->GetSurfaceLevel(0, &surface))) {
    surface = nullptr;
    fatalError("DepthTarget::create - targetcreation failed");
    return;
  }
  if (FAILED(device->CreateTexture(w, h, 1, D3DUSAGE_DEPTHSTENCIL, depth.Format, D3DPOOL_DEFAULT, &depthTexture))) {
    depthTexture = nullptr;
    fatalError("DepthTarget::create - depthTextureCreation failed");
    return;
  }
  if (FAILED(depthTexture->GetSurfaceLevel(0, &depthSurface))) {
    depthSurface = nullptr;
    fatalError("DepthTarget::create - depthTargetCreation failed");
    return;
  }
  width = requestedWidth;
  height = requestedHeight;
  if (FAILED(device->CreateTexture(w, h, 1, 0, colour.Format, D3DPOOL_SYSTEMMEM, &systemCopy))) {
    systemCopy = nullptr;
    fatalError("RenderTarget::creat - sysmemTextureCreate failed");
  }
}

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
