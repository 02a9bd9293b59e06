#pragma once
// The texture interface that Renderer::setTexture binds, and the table of the
// texture bound to each of the 8 stages. The texture classes implement it;
// the destructor clears this texture's entries so that no stage keeps a
// dangling one.
#include "foundation/Object.h"
#include "foundation/RefPtr.h"
#include "platform/d3d8/d3d8.h"

class Image;

class BaseTexture : public Object {
 public:
  BaseTexture() = default;
  // Clears this texture's entries of boundTextures.
  ~BaseTexture() override;

  virtual IDirect3DBaseTexture8* getD3DTexture() = 0;
  virtual RefPtr<Image> getImage(int index) = 0;
  virtual int getLevelCount() = 0;
  // Sets the stage states this kind of texture needs.
  virtual void bind(int stage) = 0;
  // Undoes bind; the base version does nothing.
  virtual void unbind(int stage);
  // Re-applies the per-use states (texture matrix, light direction).
  virtual void applyStates(int stage) = 0;

  // Calls unbind on every stage this texture is bound to and clears the
  // entry, so that the next Renderer::setTexture binds it afresh.
  void unbindFromStages();
};

constexpr int kTextureStageCount = 8;

// Not reference-counting: the texture currently bound to each stage.
extern BaseTexture* boundTextures[kTextureStageCount];
