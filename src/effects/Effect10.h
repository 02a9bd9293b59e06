#pragma once
// Effect10: one open cylinder, 400 units in radius and 10000 long along its
// local z axis, lined inside with the picture "TUNNEL2" and drawn additively
// at 30 % brightness. The owner places it every frame and makes the texture
// stream along the axis: the cylinder slides along world z by less than one
// texture repeat and jumps back by exactly one, which the texture's own
// period hides.
//
// Drawn in passes 1, 2 and 16. The display is built at the first drawing.
#include "effects/Effect.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Effect10 : public Effect {
 public:
  explicit Effect10(Renderer* renderer);

  void init();
  void setTransform(const Matrix& m) { objectMatrix = m; }
  // travel = the effect's time times the speed; called after update.
  void setSpeed(float speed) { travel = static_cast<float>(time) * speed; }

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override { advance(dt); }

  static bool drawsInPass(int passFlags) {
    return drawsInMainPasses(passFlags) || passFlags == PassFlag::reflection;
  }
  // How far the cylinder is slid along z: up to one texture repeat.
  float getShift() const;
  Mesh* getMesh() { return mesh.get(); }
  bool isDisplayBuilt() const { return !displayDirty; }

 private:
  void buildTriangles();
  void buildVertices();
  void buildTexCoords();

  RefPtr<Mesh> mesh;
  RefPtr<Texture> texture;
  bool displayDirty = true;
  float radius = 400.0f;
  int rings = 1;
  int segments = 15;
  float length = 10000.0f;
  float uRepeat = 10.0f;
  float vRepeat = 9.0f;
  Matrix objectMatrix;
  float travel = 0.0f;
};
