#pragma once
// Effect4: a sky of drifting clouds. One horizontal square, 5000 units wide
// at height 100, carries four generated 128 x 128 cloud layers in four
// texture stages, each tiled at its own scale and scrolled at its own
// speed. The layers multiply in colour and alpha, and an alpha test cuts
// the product into cloud shapes, blended by their alpha. Each layer is
// white noise in alpha smoothed by a wrap-around blur, so it tiles without
// seams; layer 0 is the smoothest, layer 3 the roughest. Drawn on the main
// pass only.
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/Image.h"
#include "foundation/RefPtr.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Effect4 : public Effect {
 public:
  static constexpr int kLayerSize = 128;

  explicit Effect4(Renderer* renderer);

  void init();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  int getLayerCount() const { return layers.getCount(); }
  Texture* getLayer(int i) const { return layers[i].get(); }
  Mesh* getMesh() const { return mesh.get(); }

  // One blur pass over a square power-of-two picture: every pixel's alpha
  // becomes the integer mean of its eight neighbours' (the coordinates wrap
  // around), its colour stays; written through `scratch`, then copied back.
  static void smoothAlpha(Image& picture, Image& scratch);

 private:
  void buildSquare();
  void makeLayer(int layer);
  void scrollLayers();
  void resetStages();

  RefPtr<Mesh> mesh;
  Array<RefPtr<Texture>> layers;
  float height = 100.0f;
  float halfSizeX = 2500.0f;
  float halfSizeZ = 2500.0f;
};
