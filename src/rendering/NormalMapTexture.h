#pragma once
// NormalMapTexture: a height picture turned into a normal map and lit per
// pixel by the dot product with the light direction held in the texture
// factor. Without dot-product-3 blending the map is lit once, at finalize,
// from straight above. Sphere-mapped normal maps take their coordinates from
// the camera-space normal.
#include "foundation/Vector.h"
#include "rendering/Texture.h"

class NormalMapTexture : public Texture {
 public:
  explicit NormalMapTexture(Renderer* owner) : Texture(owner) {}

  void create(int width, int height, bool sphereMapped, bool mipmapped, TextureFormat format);
  // Stored normalised; the texture is unbound so that the next bind uses it.
  void setLightDirection(const Vector& direction);
  void setSphereMapped(bool on) { sphereMapped = on; }
  // Turns every level's heights into normals, then uploads.
  void finalize();
  // Uploads levels the caller filled with normals itself.
  void finalizeRaw() { Texture::finalize(); }
  // The normals of one level's height picture.
  void buildNormalMap(int level);

  void bind(int stage) override;
  void unbind(int stage) override;
  void applyStates(int stage) override;

 private:
  void applyLightFactor();

  Vector lightDirection{0.0f, 0.0f, 0.0f};
  int32_t savedColorOp = 0;
  int32_t savedColorArg1 = 0;
  int32_t savedColorArg2 = 0;
  bool sphereMapped = false;
};
