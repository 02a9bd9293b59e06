#pragma once
// Effect35: any number of axis-aligned textured boxes in one mesh with one
// texture, drawn with one display. The owner adds boxes once, may move or
// resize any of them every frame, and places the whole set with one object
// matrix. The boxes are single-sided, every corner grey 0.5 times the
// texture, drawn with whatever states the owner left (by default unlit).
//
// Box k owns vertices and normals 8k to 8k + 7, triangles 12k to 12k + 11,
// texture coordinates 4k to 4k + 3 and texture faces 12k to 12k + 11
// (the box layout).
#include "effects/Effect.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Effect35 : public Effect {
 public:
  explicit Effect35(Renderer* renderer);

  // A fresh mesh (an earlier init's boxes are dropped) naming the texture.
  void init(const char* textureName);
  // Appends a cube of that half size; its index is the number of boxes
  // added before it.
  void addBox(const Vector& centre, float halfSize);
  // Moves box `index` (a box the caller added; not range-checked).
  void setBox(int index, const Vector& centre, float halfSize);
  void setTransform(const Matrix& m) { objectMatrix = m; }

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override { advance(dt); }

  int getBoxCount() const;
  Mesh* getMesh() { return mesh.get(); }

  static constexpr float kGrey = 0.5f;

 private:
  RefPtr<Texture> texture;
  RefPtr<Mesh> mesh;
  bool rebuildDisplay = false;
  bool positionsChanged = false;
  Matrix objectMatrix;
};
