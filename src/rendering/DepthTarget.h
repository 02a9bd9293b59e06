#pragma once
// DepthTarget: a render target whose depth buffer is itself a texture, so a
// shadow-map pass can draw depth into it and a later pass can bind it.
// Binding the target binds the depth texture, not the colour texture.
#include "rendering/RenderTarget.h"

class DepthTarget : public RenderTarget {
 public:
  explicit DepthTarget(Renderer* owner) : RenderTarget(owner) {}
  ~DepthTarget() override;

  IDirect3DBaseTexture8* getD3DTexture() override { return depthTexture; }
  void releaseResources() override;
  void create() override;

 private:
  IDirect3DTexture8* depthTexture = nullptr;
};
