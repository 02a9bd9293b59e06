#pragma once
// SphereMapTexture: a texture addressed by the camera-space normal through
// the sphere-map matrix, for cheap environment reflections. With world space
// on, the camera's rotation goes in front of the texture matrix, so the
// reflection stays fixed in the world while the camera turns.
#include "rendering/Texture.h"

class SphereMapTexture : public Texture {
 public:
  explicit SphereMapTexture(Renderer* owner) : Texture(owner) {}

  void bind(int stage) override;
  void unbind(int stage) override;
  void applyStates(int stage) override;
};
