#include "rendering/RenderTarget.h"

#include "foundation/Diagnostics.h"
#include "platform/sys/LoadPhases.h"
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

bool textureFormatOf(D3DFORMAT surfaceFormat, TextureFormat& format) {
  switch (surfaceFormat) {
    case D3DFMT_A8R8G8B8: format.set32Bit(true); return true;
    case D3DFMT_X8R8G8B8: format.set32Bit(false); return true;
    case D3DFMT_R8G8B8: format.set24Bit(); return true;
    case D3DFMT_R5G6B5: format.set16Bit(); return true;
    case D3DFMT_A1R5G5B5: format.set15Bit(true); return true;
    case D3DFMT_X1R5G5B5: format.set15Bit(false); return true;
    default: return false;
  }
}

bool readSurface(IDirect3DDevice8* device, IDirect3DSurface8* source, IDirect3DTexture8*& systemCopy, Image& image,
                 const char* createFailed, const char* copyFailed) {
  D3DSURFACE_DESC desc;
  if (!describe(source, desc)) return false;
  // Converted from the surface's own format: a format stored before a reset
  // may no longer be the surface's, and would misread its rows.
  TextureFormat format;
  const bool convertible = textureFormatOf(desc.Format, format);
  if (systemCopy == nullptr &&
      FAILED(device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &systemCopy))) {
    systemCopy = nullptr;
    fatalError(createFailed);
    return false;
  }
  image.create(static_cast<int>(desc.Width), static_cast<int>(desc.Height));
  IDirect3DSurface8* level = nullptr;
  if (FAILED(systemCopy->GetSurfaceLevel(0, &level))) return false;
  bool copied = SUCCEEDED(device->CopyRects(source, nullptr, 0, level, nullptr));
  if (!copied) fatalError(copyFailed);
  D3DLOCKED_RECT locked{};
  if (copied && convertible && SUCCEEDED(level->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    copyTextureDown(image, locked.pBits, locked.Pitch, format);
    level->UnlockRect();
  }
  level->Release();
  return copied;
}

RenderTarget::RenderTarget(Renderer* owner) : renderer(owner) {}

RenderTarget::~RenderTarget() {
  renderer->removeRenderTarget(this);
  RenderTarget::releaseResources();
}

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
  getFormat();
}

void RenderTarget::create() {
  LoadPhases::Scope phase(LoadPhase::texturesCreated);
  releaseResources();
  IDirect3DDevice8* device = renderer->getDevice();
  D3DSURFACE_DESC colour;
  D3DSURFACE_DESC depth;
  {
    RefPtr<RenderTarget> backBuffer = renderer->getTarget();
    describe(backBuffer->getSurface(), colour);
    describe(backBuffer->getDepthSurface(), depth);
  }
  const UINT w = static_cast<UINT>(requestedWidth);
  const UINT h = static_cast<UINT>(requestedHeight);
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

TextureFormat RenderTarget::getFormat() {
  TextureFormat found;
  D3DSURFACE_DESC desc;
  if (describe(surface, desc)) textureFormatOf(desc.Format, found);
  format = found;
  return found;
}

RefPtr<Image> RenderTarget::getImage(int /*index*/) {
  renderer->endScene();
  renderer->beginScene();
  RefPtr<Image> image(new Image);
  readSurface(renderer->getDevice(), surface, systemCopy, *image,
              "RenderTarget::getImage - sysmemTextureCreate failed", "RenderTarget::getImage - copyRects failed");
  renderer->endScene();
  renderer->beginScene();
  return image;
}

void RenderTarget::buildTextureFromTarget() {
  releaseInterface(texture);
  D3DSURFACE_DESC desc;
  if (!describe(surface, desc)) return;
  IDirect3DDevice8* device = renderer->getDevice();
  if (FAILED(device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_DEFAULT, &texture))) {
    texture = nullptr;
    fatalError("RenderTarget::buildTextureFromTarget - texture creation failed");
    return;
  }
  IDirect3DSurface8* level = nullptr;
  if (FAILED(texture->GetSurfaceLevel(0, &level))) {
    fatalError("RenderTarget::buildTextureFromTarget - getSurfaceLevel failed");
    return;
  }
  if (FAILED(device->CopyRects(surface, nullptr, 0, level, nullptr))) {
    fatalError("RenderTarget::buildTextureFromTarget - CopyRects failed");
  }
  level->Release();
  requestedWidth = static_cast<int>(desc.Width);
  requestedHeight = static_cast<int>(desc.Height);
}

void RenderTarget::setTarget(IDirect3DSurface8* colourSurface) {
  if (surface != nullptr) {
    fatalError("RenderTarget::setTarget - error");
    // The reference was handed over; refused, it must not be lost.
    if (colourSurface != nullptr) colourSurface->Release();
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
