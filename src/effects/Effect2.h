#pragma once
// Effect2: one picture laid over the whole screen that swims: its texture
// coordinates are pushed about every frame by nested sines and cosines, the
// wobble strength swinging with the sine of the time, and the layer is
// added onto the frame, tinted by one colour. A tint below 0.02 in all three
// colour channels hides it and freezes the coordinates.
//
// The grid is 60 x 60 cells at camera depth 50, drawn full screen in passes
// 1 and 16; undisturbed it shows 0.3 of the picture across and down.
#include "effects/Effect.h"
#include "foundation/Color.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Effect2 : public Effect {
 public:
  explicit Effect2(Renderer* renderer);

  void init(const String& textureName);
  // The tint, copied into the grid's one colour.
  void setColor(const Color& tint);

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  // The per-frame coordinate step with wobble strength `amplitude`.
  void wobble(float amplitude);
  Mesh* getMesh() { return mesh.get(); }
  // Whether the tint is bright enough to draw and wobble.
  bool isVisible() const;

 private:
  RefPtr<Mesh> mesh;
  RefPtr<Texture> texture;
  float depth = 50.0f;
  int columns = 60;
  int rows = 60;
  float halfWidth = 0.5f;
  float halfHeight = 0.5f;
  float textureSpan = 0.3f;
  bool displayDirty = true;
};
