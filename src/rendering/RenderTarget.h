#pragma once
// A texture the Renderer can draw into, or a wrapper of the device's current
// colour and depth surfaces (the back buffer). This is the part of the
// render-target class that the Renderer relies on: registration, the
// surfaces it switches to, and release/re-creation around a device reset.
#include "foundation/Object.h"
#include "platform/d3d8/d3d8.h"
#include "rendering/BaseTexture.h"

class Renderer;

class RenderTarget : public BaseTexture {
 public:
  explicit RenderTarget(Renderer* owner);
  // Unregisters from the Renderer, then releases the device resources.
  ~RenderTarget() override;
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  IDirect3DBaseTexture8* getD3DTexture() override { return texture; }
  RefPtr<Image> getImage(int index) override;
  int getLevelCount() override { return 1; }
  void bind(int /*stage*/) override {}
  void unbind(int /*stage*/) override {}
  void applyStates(int /*stage*/) override {}
  // Releases surface, depth surface, texture and system copy.
  virtual void releaseResources();
  // Builds the device resources at the requested size.
  virtual void create();
  virtual IDirect3DSurface8* getSurface() { return surface; }
  virtual IDirect3DSurface8* getDepthSurface() { return depthSurface; }

  void resize(int width, int height);
  int getWidth() const { return width; }
  int getHeight() const { return height; }
  int getRequestedWidth() const { return requestedWidth; }
  int getRequestedHeight() const { return requestedHeight; }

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
  int width = 0;
  int height = 0;
  int requestedWidth = 0;
  int requestedHeight = 0;
  bool backBufferWrapper = false;
};
