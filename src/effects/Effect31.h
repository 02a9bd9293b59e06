#pragma once
// Effect31: a scene object with fur. Over every mesh of the object lie
// eight copies of its surface (shells), each pushed a little further out
// along the vertex normals (the outermost 3 x 7/8 units out), textured with
// a procedural 256 x 256 picture of sparse opaque specks on a transparent
// ground; where the specks of successive shells line up they read as short
// hairs. Each triangle is laid flat in the texture at its true size (30
// units to the texture's width) at a pseudo-random place. The shells are
// built once, in the scene's space at init time, into one static display
// per mesh, and drawn blended after the object in passes 1 and 16.
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"
#include "scene/MeshContainer.h"

class Effect31 : public Effect {
 public:
  explicit Effect31(Renderer* effectRenderer) : Effect(effectRenderer) {}

  void init(const String& objectName);
  void setTransform(const Matrix& m) { objectMatrix = m; }
  void buildShells();
  // The texture place of triangle t: (t^2 + t^3) / 1000 and (t^4 + t^2) /
  // 1000, each reduced into 0..1. The powers wrap around in 32 bits, as
  // two's-complement integers do.
  static float shellTextureU(int t);
  static float shellTextureV(int t);

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override { advance(dt); }

  int getShellSlotCount() const { return shells.getCount(); }
  // The shell mesh of node i, or null for a node without a mesh.
  Mesh* getShell(int i) { return shells[i].get(); }
  Texture* getNoiseTexture() { return noise.get(); }

  static constexpr int kShells = 8;

 private:
  RefPtr<Mesh> buildShell(Mesh& source, const Matrix& world);
  void makeNoise();

  RefPtr<MeshContainer> scene;
  Array<RefPtr<Mesh>> shells;
  RefPtr<Texture> noise;
  Matrix objectMatrix;
  int shellCount = kShells;
  float shellSpacing = 3.0f;
  float textureScale = 1.0f / 30.0f;
};
