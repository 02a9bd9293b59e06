#pragma once
// Effect8: thirty spheres of radius 40 strung along a Lissajous-like curve,
// built once into one static mesh in which every sphere bulges towards its
// near neighbours, so the chain reads as soft merged blobs. The mesh is lit
// and reflects the cube texture made from the picture "HIMMEL"; it is drawn
// in passes 1, 4, 8 and 16. The display is built at the first drawing.
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/CubeTexture.h"
#include "scene/Mesh.h"

class Effect8 : public Effect {
 public:
  explicit Effect8(Renderer* effectRenderer) : Effect(effectRenderer) {}

  void init();
  // The centre of sphere i at the effect's time.
  Vector sphereCentre(int i) const;
  void build();

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override { advance(dt); }

  Mesh* getMesh() { return mesh.get(); }
  bool isDisplayDirty() const { return displayDirty; }
  int getDisplayBuildCount() const { return displayBuilds; }

  // A neighbour pulls a vertex only when its unit direction lies within
  // this chord distance of the vertex's direction.
  static constexpr float kReach = 1.1785113f;  // sqrt(2) / 1.2

 private:
  RefPtr<Mesh> mesh;
  bool displayDirty = true;
  Matrix objectMatrix;
  RefPtr<CubeTexture> environment;
  Array<Vector> centres;
  int count = 30;
  float radius = 40.0f;
  int resolution = 22;
  int displayBuilds = 0;
};
