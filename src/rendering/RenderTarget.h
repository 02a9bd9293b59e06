#pragma once
// RenderTarget: a texture the Renderer can draw into and then bind like any
// texture, with a depth-stencil surface of its own and a system-memory copy
// through which its pixels are read back into a picture. The Renderer also
// uses one to wrap the device's current colour and depth surfaces (the back
// buffer). Targets are registered with the Renderer by its factories and are
// released before a device reset and re-created after it at their requested
// size; their pictures must then be drawn again.
#include "foundation/Image.h"
#include "foundation/Object.h"
#include "foundation/RefPtr.h"
#include "platform/d3d8/d3d8.h"
#include "rendering/BaseTexture.h"
#include "rendering/TextureFormat.h"

class Renderer;

class RenderTarget : public BaseTexture {
 public:
  explicit RenderTarget(Renderer* owner);
  // Unregisters from the Renderer, then releases the device resources.
  ~RenderTarget() override;
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // The render-target texture, or the copy buildTextureFromTarget made.
  IDirect3DBaseTexture8* getD3DTexture() override { return texture; }
  // The colour surface read back (the index is not used). Finishes the
  // scene drawn so far and begins a new one, with all states at defaults.
  RefPtr<Image> getImage(int index) override;
  int getLevelCount() override { return 1; }
  void bind(int /*stage*/) override {}
  void unbind(int /*stage*/) override {}
  void applyStates(int /*stage*/) override {}
  // Releases surface, depth surface, texture and system copy. (Named apart
  // from Object::release, which RefPtr calls on the object's own type.)
  virtual void releaseResources();
  // Builds the device resources at the requested size, in the back buffer's
  // colour and depth formats.
  virtual void create();
  virtual IDirect3DSurface8* getSurface() { return surface; }
  virtual IDirect3DSurface8* getDepthSurface() { return depthSurface; }
  // The format of the colour surface, also stored for the read-back.
  virtual TextureFormat getFormat();

  // Stores the size, creates the resources and refreshes the format.
  void resize(int width, int height);
  int getWidth() const { return width; }
  int getHeight() const { return height; }
  int getRequestedWidth() const { return requestedWidth; }
  int getRequestedHeight() const { return requestedHeight; }

  // Copies the colour surface into a new plain texture that slot 3 returns.
  void buildTextureFromTarget();

  // Wrapping the device's surfaces: the references pass to the target.
  void setTarget(IDirect3DSurface8* colourSurface);
  void setDepthSurface(IDirect3DSurface8* surfaceOfDepth);
  // A wrapper of the back buffer takes the new back buffer after a reset
  // instead of being re-created as a texture.
  void markBackBufferWrapper() { backBufferWrapper = true; }
  bool isBackBufferWrapper() const { return backBufferWrapper; }

 protected:
  IDirect3DSurface8* surface = nullptr;
  IDirect3DSurface8* depthSurface = nullptr;
  IDirect3DTexture8* texture = nullptr;
  IDirect3DTexture8* systemCopy = nullptr;
  Renderer* renderer;
  TextureFormat format;
  int width = 0;
  int height = 0;
  int requestedWidth = 0;
  int requestedHeight = 0;
  bool backBufferWrapper = false;
};

// The steps RenderTarget::create and DepthTarget::create share, each making
// its own depth buffer between the colour buffer and the system copy.
//
// The back buffer's colour and depth surfaces described: the formats a
// texture target is made in (zeroed where it has no such surface).
struct TargetFormats {
  D3DSURFACE_DESC colour;
  D3DSURFACE_DESC depth;
};
TargetFormats backBufferFormats(Renderer& renderer);
// A new one-level width x height texture of `usage` in the default pool and
// its surface level: a target's colour buffer, or its depth buffer when that
// is a texture. False after reporting `textureFailed` (`texture` null) or
// `levelFailed` (`level` null).
bool createTargetTexture(IDirect3DDevice8* device, int width, int height, DWORD usage, D3DFORMAT format,
                         IDirect3DTexture8*& texture, IDirect3DSurface8*& level, const char* textureFailed,
                         const char* levelFailed);
// The system-memory copy of a width x height colour buffer, through which
// the target's pixels are read back.
void createSystemCopy(IDirect3DDevice8* device, int width, int height, D3DFORMAT format,
                      IDirect3DTexture8*& systemCopy);

// The description of a colour-surface format; false for other formats.
bool textureFormatOf(D3DFORMAT surfaceFormat, TextureFormat& format);
// Reads a whole colour surface through a one-level system-memory copy (made
// on first use into `systemCopy`) into `image`, converted from the surface's
// own format. False after reporting `createFailed` or `copyFailed`.
bool readSurface(IDirect3DDevice8* device, IDirect3DSurface8* source, IDirect3DTexture8*& systemCopy, Image& image,
                 const char* createFailed, const char* copyFailed);
