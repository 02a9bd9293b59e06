#pragma once
// Effect17: a horizontal water plane, 5000 x 5000 units, that follows the
// camera and shows the scene above it, rippled by an animated environment
// bump map. On every main pass the scene is drawn once more into a 512 x
// 512 target from a camera below the water looking straight up, whose near
// plane is exactly the water quad; the quad samples that target through a
// bump-environment stage, a water picture modulates it, and the water is
// blended over the frame (src + dst x src). The water rises and sinks with
// the effect's time; the bump pattern stays put in the world while the quad
// moves with the camera, and slides one repeat a second along x.
#include "effects/Effect.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/BumpEnvTexture.h"
#include "rendering/RenderTarget.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Effect17 : public Effect {
 public:
  explicit Effect17(Renderer* renderer);

  void init();
  void setTiling(float repeats) { tiling = repeats; }
  void setBumpScale(float scale) { bumpScale = scale; }
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  // The height of the water at the effect's time.
  float waterHeight() const;
  Mesh* getSurface() const { return surface.get(); }

 private:
  void buildSurface();
  void renderReflection(const Vector& place);
  void scrollBumpLayer(const Vector& cameraOffset);
  void drawSurface(const Vector& place);

  RefPtr<Mesh> surface;
  RefPtr<Texture> waterTexture;
  RefPtr<BumpEnvTexture> bumpMap;
  RefPtr<RenderTarget> reflectionTarget;
  float halfSize = 2500.0f;
  int gridRows = 1;
  int gridColumns = 1;
  float tiling = 30.0f;
  float bumpScale = 0.05f;
};
