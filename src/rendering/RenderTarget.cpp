/*
 * Creates, reads back and releases the Direct3D 8 surfaces behind a texture that can be drawn
 * into. resize() stores the requested size before create() reads it, so a later create() after a
 * device reset builds the same size again. create() asks the renderer for a temporary wrapper of
 * the current target and copies its colour and depth formats. getImage() takes the pixels the
 * other way: colour surface to system-memory copy, then row conversion into an Image. A wrapper of
 * the device's own surfaces gets them through setTarget and setDepthSurface, which take over the
 * references passed in.
 */
#include "rendering/RenderTarget.h"

#include "foundation/Diagnostics.h"
#include "platform/sys/LoadPhases.h"
#include "rendering/Renderer.h"

namespace {
// Nulls the pointer after the release, so releasing twice is harmless and the next create() starts
// from empty members.
template <class T>
void releaseInterface(T*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

// The description is zeroed first, so a caller that ignores the result, as backBufferFormats does,
// reads size 0 and D3DFMT_UNKNOWN when there is no surface.
bool describe(IDirect3DSurface8* surface, D3DSURFACE_DESC& desc) {
  desc = D3DSURFACE_DESC{};
  return surface != nullptr && SUCCEEDED(surface->GetDesc(&desc));
}
}  // namespace

// An unlisted format leaves `format` as the caller passed it, so callers start from a default
// TextureFormat.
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
  // An unknown format does not stop the copy: the pixels still reach systemCopy, but nothing is
  // converted into the image and the result is still true.
  const bool convertible = textureFormatOf(desc.Format, format);
  // CopyRects does not convert, so the copy has the surface's own format. It is reused on later
  // calls and must keep the source's size; releaseResources drops it before a new size is built.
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
  // GetSurfaceLevel added a reference, which has to go on the failed path as well as the good one.
  level->Release();
  return copied;
}

TargetFormats backBufferFormats(Renderer& renderer) {
  TargetFormats formats;
  // The wrapper is registered with the renderer and unregisters when this RefPtr lets it go, so
  // calling this changes the renderer's target list for a moment.
  RefPtr<RenderTarget> backBuffer = renderer.getTarget();
  describe(backBuffer->getSurface(), formats.colour);
  describe(backBuffer->getDepthSurface(), formats.depth);
  return formats;
}

bool createTargetTexture(IDirect3DDevice8* device, int width, int height, DWORD usage, D3DFORMAT format,
                         IDirect3DTexture8*& texture, IDirect3DSurface8*& level, const char* textureFailed,
                         const char* levelFailed) {
  if (FAILED(device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, usage, format,
                                   D3DPOOL_DEFAULT, &texture))) {
    texture = nullptr;
    fatalError(textureFailed);
    return false;
  }
  // The texture is kept when only its level fails; the owner's next releaseResources frees it.
  if (FAILED(texture->GetSurfaceLevel(0, &level))) {
    level = nullptr;
    fatalError(levelFailed);
    return false;
  }
  return true;
}

// A failure here leaves a target that can still be drawn into, and readSurface tries again to make
// the copy when pixels are first wanted.
void createSystemCopy(IDirect3DDevice8* device, int width, int height, D3DFORMAT format,
                      IDirect3DTexture8*& systemCopy) {
  if (FAILED(device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, 0, format,
                                   D3DPOOL_SYSTEMMEM, &systemCopy))) {
    systemCopy = nullptr;
    fatalError("RenderTarget::creat - sysmemTextureCreate failed");
  }
}

RenderTarget::RenderTarget(Renderer* owner) : renderer(owner) {}

RenderTarget::~RenderTarget() {
  // Unregistering comes first, so the renderer's list does not keep a pointer to a target whose
  // surfaces are gone.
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
  // The old resources go first: the creation calls below overwrite these pointers and would lose
  // their references.
  releaseResources();
  IDirect3DDevice8* device = renderer->getDevice();
  const TargetFormats formats = backBufferFormats(*renderer);
  if (!createTargetTexture(device, requestedWidth, requestedHeight, D3DUSAGE_RENDERTARGET, formats.colour.Format,
                           texture, surface, "RenderTarget::create - texturecreation failed",
                           "RenderTarget::create - targetcreation failed")) {
    return;
  }
  // The depth surface must have the same multisample type as the colour surface it is used with,
  // so that is read from the surface just made.
  D3DSURFACE_DESC created;
  describe(surface, created);
  if (FAILED(device->CreateDepthStencilSurface(static_cast<UINT>(requestedWidth), static_cast<UINT>(requestedHeight),
                                               formats.depth.Format, created.MultiSampleType, &depthSurface))) {
    depthSurface = nullptr;
    fatalError("RenderTarget::create - depthstencilcreation failed");
    return;
  }
  // The size is taken over only once both surfaces exist; after a failure getWidth and getHeight
  // keep their previous values.
  width = requestedWidth;
  height = requestedHeight;
  createSystemCopy(device, width, height, formats.colour.Format, systemCopy);
}

TextureFormat RenderTarget::getFormat() {
  TextureFormat found;
  D3DSURFACE_DESC desc;
  if (describe(surface, desc)) textureFormatOf(desc.Format, found);
  format = found;
  return found;
}

RefPtr<Image> RenderTarget::getImage(int /*index*/) {
  // Renderer::endScene draws the deferred queue, so what was queued for this target is in the
  // picture before the copy.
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
  // Only the texture is dropped. `surface` holds its own reference, so the pixels to copy outlive
  // it.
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
  // Lets a later create() build the copied size: a wrapper that was never resized goes from 0 x 0
  // to, say, 1024 x 768.
  requestedWidth = static_cast<int>(desc.Width);
  requestedHeight = static_cast<int>(desc.Height);
}

void RenderTarget::setTarget(IDirect3DSurface8* colourSurface) {
  // A held colour surface is not replaced, so releaseResources must run first, as it does before a
  // device reset.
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
  // Unlike setTarget, this replaces a held surface and releases the old one.
  releaseInterface(depthSurface);
  depthSurface = surfaceOfDepth;
}
