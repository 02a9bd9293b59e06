#pragma once
// Effect32: sixteen concentric rings of soft dots, each on its own square of
// 2000 x 2000 units through the origin, tumbling about three axes at
// incommensurate rates, each ring 0.06 seconds behind the one inside it, so
// that the rings fan out and fold together. They are added onto the frame
// (ONE / ONE). The sixteen 256 x 256 ring pictures are computed by init,
// which draws a loading frame before each. Drawn in passes 1 and 16.
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Effect32 : public Effect {
 public:
  explicit Effect32(Renderer* effectRenderer) : Effect(effectRenderer) {}

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  void init();

  Texture* getRing(int q) { return rings[q].get(); }
  Mesh* getMesh() { return mesh.get(); }
  // Ring i's placement at the effect's time.
  Matrix ringPlacement(int i) const;

  static constexpr int kRingPictureSize = 256;
  // Each ring starts to turn this many seconds after the one inside it.
  static constexpr double kRingLag = 0.06;

 private:
  void paintRing(Image& picture, int q) const;
  void buildQuad();

  RefPtr<Mesh> mesh;
  Array<RefPtr<Texture>> rings;
  int ringCount = 16;
  float ringWidth = 8.0f;
  float dotAngle = 0.62831855f;
  float halfSizeX = 1000.0f;
  float halfSizeZ = 1000.0f;
};
