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
  // The precision of the stored depth: 15, 16, 24 or 32 bits (0 before the
  // target is made). Projected depth comparisons take their reference in
  // these integer units.
  int getDepthBits();

 private:
  IDirect3DTexture8* depthTexture = nullptr;
};
