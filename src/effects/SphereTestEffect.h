#pragma once
// SphereTestEffect: a test bench combining several effects in one scene:
// three bump-mapped spheres reflecting the scene through a live cube map
// float above the scene object "landscape", with fog drawn before them and
// bump-mapped water after; a lightning and a glow burst are advanced too
// (not drawn). At its first main-pass drawing it writes the first sphere's
// reflection cube as six pictures "Spheres_LF" ... "Spheres_BA" in the
// texture directory, leaving any picture of those names already there
// untouched (reported instead). No part creates it.
//
// Placing the spheres and writing the pictures happen once per run: their
// flags belong to the class.
#include "effects/Effect.h"
#include "effects/Effect17.h"
#include "effects/Effect18.h"
#include "effects/Effect19.h"
#include "effects/Effect20.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "rendering/BumpEnvTexture.h"
#include "rendering/CubeRenderTarget.h"
#include "rendering/RenderTarget.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"
#include "scene/MeshContainer.h"

class SphereTestEffect : public Effect {
 public:
  static constexpr int kSpherePlaces = 8;
  static constexpr int kSpheresDrawn = 3;

  explicit SphereTestEffect(Renderer* effectRenderer) : Effect(effectRenderer) {}

  void init();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  // Writes the reflection's faces as name + suffix; a face whose picture
  // exists already is skipped with a trace. The number of faces written.
  int saveFacesKeepingExisting(const String& name, int quality);

  Mesh* getSphere() { return sphere.get(); }
  const Matrix& getSphereMatrix(int i) const { return sphereMatrices[i]; }
  // The class's once-per-run flags back to their start (for tests).
  static void resetRunFlags();

 private:
  void buildSphere();
  void buildPlane();
  void placeSpheres();
  void drawSpheres(bool forEachReflection);
  void unbindStages();

  RefPtr<Effect17> water;
  RefPtr<Effect18> lightning;
  RefPtr<Effect19> burst;
  RefPtr<Effect20> fog;
  RefPtr<Mesh> sphere;
  RefPtr<Mesh> plane;
  RefPtr<MeshContainer> landscape;
  RefPtr<Texture> tunnelTexture;
  RefPtr<Texture> glowTexture;
  RefPtr<Texture> waterTexture;
  RefPtr<BumpEnvTexture> bump;
  RefPtr<CubeRenderTarget> reflection;
  RefPtr<RenderTarget> target;
  Matrix sphereMatrices[kSpherePlaces];
  Vector lightPosition{0, 0, 0};
  float planeHalfSize = 2500.0f;
  int rows = 0;
  int columns = 0;

  static bool placeSpheresPending;
  static bool saveFacesPending;
  static int saveCountdown;
};
