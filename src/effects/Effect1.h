#pragma once
// Effect1: a volumetric flare. Twenty large, faint squares textured with
// "Flare", stacked 100 units apart, are drawn additively three times, along
// the three axes, so that they read as a luminous cube of haze around the
// origin. The whole volume tumbles about a slowly wandering axis while the
// stacks drift against it; the drift is wrapped to one texture period, so
// the haze seems to flow but never leaves the origin.
//
// Draws in the main passes (1 and 16) only.
#include "effects/Effect.h"
#include "foundation/Quaternion.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Effect1 : public Effect {
 public:
  explicit Effect1(Renderer* effectRenderer);

  void init();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  // The world matrix of draw `stack` (0 along z, 1 turned about x, 2 about y).
  Matrix stackPlacement(int stack) const;
  Vector getDrift() const { return drift; }
  Quaternion getRotation() const { return rotation; }
  Mesh* getMesh() const { return mesh.get(); }

  static constexpr int kSquares = 20;
  static constexpr int kStacks = 3;

 private:
  RefPtr<Mesh> mesh;
  RefPtr<Texture> texture;
  Vector drift;
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  int halfCount = 10;
  float spacing = 100.0f;
  float textureScale = 0.5f;
};
