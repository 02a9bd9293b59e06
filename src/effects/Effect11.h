#pragma once
// Effect11: a full-screen picture fading in through a grey mask. As the
// progress rises from 0 the mask's bright parts light up first and its dark
// parts last; every part not yet fully shown shimmers, its texture
// coordinates circling by up to one grid cell. Progress 0 shows nothing, 1
// the picture weighted by the mask, 2 or more the whole picture still.
//
// The grid is 50 x 50 cells at camera depth 50 with one grey per vertex
// (the mask scaled to 51 x 51, one pixel per vertex), multiplied with the
// picture and added onto the frame in passes 1 and 16. An owner that locks
// alpha blending off beforehand gets the picture drawn opaque instead,
// darkened by the mask.
//
// The owner calls setProgress each frame it wants the shimmer to move; the
// update only advances the time.
#include "effects/Effect.h"
#include "foundation/Image.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Effect11 : public Effect {
 public:
  explicit Effect11(Renderer* renderer);

  void init(const String& textureName, const String& maskName);
  void setProgress(float progress);

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override { advance(dt); }

  Mesh* getMesh() { return mesh.get(); }
  static constexpr int kCells = 50;

 private:
  RefPtr<Mesh> mesh;
  RefPtr<Texture> texture;
  float depth = 50.0f;
  int columns = kCells;
  int rows = kCells;
  float halfWidth = 0.5f;
  float halfHeight = 0.5f;
  float textureSpan = 1.0f;
  bool displayDirty = true;
  RefPtr<Image> mask;
};
