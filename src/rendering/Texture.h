#pragma once
// Texture: a 2-D device texture in the managed pool with one picture per
// mipmap level. The order of use is create (blank level pictures of the
// device's level sizes), fill level 0 (and generateMipLevelsFromTop or fill
// every level), finalize (upload), then bind through Renderer::setTexture.
// A plain texture keeps its texture matrix and world-space flag without
// applying them; the sphere-mapped kinds apply them.
#include "foundation/Image.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "platform/d3d8/d3d8.h"
#include "rendering/BaseTexture.h"
#include "rendering/TextureFormat.h"

class Renderer;

class Texture : public BaseTexture {
 public:
  // Sides up to 32768.
  static constexpr int maxLevels = 16;

  explicit Texture(Renderer* owner);
  ~Texture() override;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  IDirect3DBaseTexture8* getD3DTexture() override { return d3dTexture; }
  // The picture of a level; empty beyond the level count.
  RefPtr<Image> getImage(int index) override;
  int getLevelCount() override { return levelCount; }
  void bind(int /*stage*/) override {}
  void unbind(int /*stage*/) override {}
  void applyStates(int /*stage*/) override {}

  // Makes the device texture (the full chain when mipmapped) and a blank
  // picture for every level; an old device texture is released first.
  void create(int width, int height, bool mipmapped, TextureFormat format);
  // Refills levels 1 and up, each from the level above it.
  void generateMipLevelsFromTop();
  // Uploads every level's picture.
  void finalize();
  // Releases the device texture; the pictures stay. (Named apart from
  // Object::release, which RefPtr calls on the object's own type.)
  void releaseResources();

  bool isMipmapped() const { return mipmapped; }
  bool isWorldSpace() const { return worldSpace; }
  Matrix getTextureMatrix() const { return textureMatrix; }
  // Both store the value and unbind the texture, so that the next
  // Renderer::setTexture applies it.
  void setWorldSpace(bool on);
  void setTextureMatrix(const Matrix& m);

 protected:
  RefPtr<Image> levelImages[maxLevels];
  IDirect3DTexture8* d3dTexture = nullptr;
  int levelCount = 0;
  Renderer* renderer;
  TextureFormat format;
  bool mipmapped = false;
  bool worldSpace = false;
  Matrix textureMatrix;
};
