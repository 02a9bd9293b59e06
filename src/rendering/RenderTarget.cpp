#include "rendering/RenderTarget.h"

#include "foundation/Diagnostics.h"
#include "foundation/Image.h"
#include "rendering/Renderer.h"

namespace {
template <class T>
void releaseInterface(T*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

bool describe(IDirect3DSurface8* surface, D3DSURFACE_DESC& desc) {
  desc = D3DSURFACE_DESC{};
  return surface != nullptr && SUCCEEDED(surface->GetDesc(&desc));
}
}  // namespace

RenderTarget::RenderTarget(Renderer* owner) : renderer(owner) {}

RenderTarget::~RenderTarget() {
  renderer->removeRenderTarget(this);
  RenderTarget::releaseResources();
}

RefPtr<Image> RenderTarget::getImage(int /*index*/) { return RefPtr<Image>(); }

void RenderTarget::releaseResources() {
  releaseInterface(surface);
  releaseInterface(depthSurface);
  releaseInterface(texture);
  releaseInterface(systemCopy);
}

void RenderTarget::resize(int newWidth, int newHeight) {
  requestedWidth = newWidth;
  requestedHeight = newHeight;
  create();
}

void RenderTarget::create() {
  releaseResources();
  IDirect3DDevice8* device = renderer->getDevice();
  RefPtr<RenderTarget> backBuffer = renderer->getTarget();
  D3DSURFACE_DESC colour;
  D3DSURFACE_DESC depth;
  describe(backBuffer->getSurface(), colour);
  describe(backBuffer->getDepthSurface(), depth);
  UINT w = static_cast<UINT>(requestedWidth);
  UINT h = static_cast<UINT>(requestedHeight);
  if (FAILED(device->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, colour.Format, D3DPOOL_DEFAULT, &texture))) {
    texture = nullptr;
    fatalError("RenderTarget::create - texturecreation failed");
    return;
  }
  if (FAILED(texture->GetSurfaceLevel(0, &surface))) {
    surface = nullptr;
    fatalError("RenderTarget::create - targetcreation failed");
    return;
  }
  D3DSURFACE_DESC created;
  describe(surface, created);
  if (FAILED(device->CreateDepthStencilSurface(w, h, depth.Format, created.MultiSampleType, &depthSurface))) {
    depthSurface = nullptr;
    fatalError("RenderTarget::create - depthstencilcreation failed");
    return;
  }
  width = requestedWidth;
  height = requestedHeight;
  if (FAILED(device->CreateTexture(w, h, 1, 0, colour.Format, D3DPOOL_SYSTEMMEM, &systemCopy))) {
    systemCopy = nullptr;
    fatalError("RenderTarget::creat - sysmemTextureCreate failed");
  }
}

void RenderTarget::setTarget(IDirect3DSurface8* colourSurface) {
  if (surface != nullptr) {
    fatalError("RenderTarget::setTarget - error");
    return;
  }
  surface = colourSurface;
  D3DSURFACE_DESC desc;
  if (describe(surface, desc)) {
    width = static_cast<int>(desc.Width);
    height = static_cast<int>(desc.Height);
  }
}

void RenderTarget::setDepthSurface(IDirect3DSurface8* surfaceOfDepth) {
  releaseInterface(depthSurface);
  depthSurface = surfaceOfDepth;
}
