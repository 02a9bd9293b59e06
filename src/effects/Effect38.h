#pragma once
// Effect38: the scene lit from one spot light with a shadow map. Its owner
// calls two operations from its own render on the main pass instead of the
// virtual render (which draws nothing): renderDepthMap before it draws its
// scene (the scene drawn from the light into a 1024 x 1024 depth target,
// colour writes off, with the depth pass flag), and renderProjected after
// it (the scene drawn once more, additively, with the depth target
// projected from the light: light is added where the light sees the
// surface, shadowed parts stay as they were). Then the object "dorinobj1"
// is drawn small at the light's place. The light does not move.
#include "effects/Effect.h"
#include "foundation/Frustum.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "rendering/DepthTarget.h"
#include "rendering/Texture.h"
#include "scene/MeshContainer.h"

class Effect38 : public Effect {
 public:
  explicit Effect38(Renderer* renderer);

  void init();
  void renderDepthMap(Renderable* requester, int passFlags);
  void renderProjected(Renderable* requester, int passFlags);
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  const Matrix& getShadowBias() const { return shadowBias; }
  const Matrix& getLightPlacement() const { return lightPlacement; }
  DepthTarget* getDepthMap() const { return depthMap.get(); }

 private:
  void buildShadowBias();
  void lockSceneStates(bool locked);
  void drawLightObject();

  RefPtr<DepthTarget> depthMap;
  Matrix lightPlacement;
  Frustum lightFrustum;
  Matrix lightProjection;
  Matrix shadowBias;
  RefPtr<Texture> lightTexture;
  RefPtr<MeshContainer> lightObject;
};
