#pragma once
// CubeTexture: a cube map in the managed pool made from six face pictures
// (face order of CubeFaces.h), addressed by camera-space reflection vectors.
// finalize builds each face's mip levels while it uploads them, so the face
// pictures keep level 0 only.
#include "foundation/Image.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "platform/d3d8/d3d8.h"
#include "rendering/BaseTexture.h"
#include "rendering/CubeFaces.h"
#include "rendering/TextureFormat.h"

class Renderer;

class CubeTexture : public BaseTexture {
 public:
  explicit CubeTexture(Renderer* owner);
  ~CubeTexture() override;
  CubeTexture(const CubeTexture&) = delete;
  CubeTexture& operator=(const CubeTexture&) = delete;

  IDirect3DBaseTexture8* getD3DTexture() override { return cubeTexture; }
  // The picture of a face; empty before create.
  RefPtr<Image> getImage(int face) override;
  // The number of face pictures.
  int getLevelCount() override { return cubeFaceCount; }
  void bind(int stage) override;
  void unbind(int stage) override;
  void applyStates(int stage) override;

  // The edge must be a power of two.
  void create(int edgeSize, bool mipmapped, TextureFormat format);
  void finalize();
  int getEdgeSize() const { return edgeSize; }
  bool isMipmapped() const { return mipmapped; }
  // Both store the value and unbind the texture, so that the next
  // Renderer::setTexture applies it.
  void setTextureMatrix(const Matrix& m);
  void setWorldSpace(bool on);

 private:
  bool uploadFace(int face);

  RefPtr<Image> faceImages[cubeFaceCount];
  IDirect3DCubeTexture8* cubeTexture = nullptr;
  Renderer* renderer;
  TextureFormat format;
  int edgeSize = 0;
  bool mipmapped = false;
  Matrix textureMatrix;
  bool worldSpace = false;
};

// True for 1, 2, 4, 8 ...
bool isPowerOfTwo(int value);
