#pragma once
// Effect5: a small picture as a relief of boxes. Every pixel becomes one
// upright box on a flat grid of 11 x 11 unit cells, coloured with the
// pixel's colour and reaching up and down by the pixel's alpha / 1.5; the
// whole field tumbles slowly about two axes and sits at the owner's
// position. The boxes are lit (the vertex colours are the diffuse colour)
// and single-sided.
//
// Drawn in passes 1, 8 and 16, which rebuild the display after the picture
// was applied, and in the glow pass 4 as the display stands.
#include "effects/Effect.h"
#include "foundation/Image.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "scene/Mesh.h"

class Effect5 : public Effect {
 public:
  explicit Effect5(Renderer* renderer);

  // Builds the boxes of the picture, which must stay unchanged afterwards.
  void init(const RefPtr<Image>& picture);
  void setPosition(const Vector& p) { position = p; }
  Vector getPosition() const { return position; }
  // Heights and colours from the picture.
  void applyImage();

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  Mesh* getMesh() { return mesh.get(); }
  const Matrix& getTransform() const { return transform; }

  static constexpr float kHeightScale = 1.5f;

 private:
  RefPtr<Mesh> mesh;
  Matrix transform;
  Vector position;
  RefPtr<Image> image;
  bool displayDirty = false;
  float cellWidth = 11.0f;
  float cellDepth = 11.0f;
};
