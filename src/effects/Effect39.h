#pragma once
// Effect39: a reflective water plane at height 0 that follows the camera
// and ripples through an animated environment bump map. The camera is
// mirrored in the plane y = 0, the scene drawn from the mirrored camera
// (clipped to y >= 0, culling off) into a 512 x 512 target, and each water
// pixel looks that target up at its own screen position, displaced by the
// bump map, blended over the frame (src + dst x src). Drawn on pass 1 only.
#include "effects/Effect.h"
#include "foundation/Matrix.h"
#include "foundation/Quaternion.h"
#include "foundation/RefPtr.h"
#include "rendering/BumpEnvTexture.h"
#include "rendering/RenderTarget.h"
#include "scene/Mesh.h"

class Effect39 : public Effect {
 public:
  explicit Effect39(Renderer* renderer);

  void init();
  void setBumpScale(float scale) { bumpScale = scale; }
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  const Quaternion& getWaterPlane() const { return waterPlane; }
  Mesh* getSurface() const { return surface.get(); }

 private:
  void buildSurface();
  void renderReflection(const Matrix& camera);
  // Camera space to the pixel's own place on the reflection target.
  Matrix screenLookup(const Matrix& camera, const Matrix& mirrored) const;
  void scrollBumpLayer(const Matrix& camera);
  void drawSurface(const Matrix& camera);

  RefPtr<RenderTarget> reflectionTarget;
  RefPtr<Mesh> surface;
  RefPtr<BumpEnvTexture> bumpMap;
  float bumpScale = 0.05f;
  float tiling = 30.0f;
  float waterHeight = 0.0f;
  float halfSizeX = 2500.0f;
  float halfSizeZ = 2500.0f;
  Quaternion waterPlane{1, 0, 0, 0};
};
