#pragma once
// Effect14: an endless glowing landscape that travels with the camera. A
// 71 x 71 height field, 5000 units square and centred under the camera, is
// recomputed once a frame from an integer plasma function of the camera's
// ground position and the time, coloured by height through a blue-green
// ramp that fades out towards the edge, reflects the cube texture made from
// "FARBVERL2", and is added onto the frame weighted by its own colour. All
// the per-frame trigonometry goes through two 4096-entry integer tables,
// built by the constructor. Drawn in passes 1 and 16.
#include <memory>

#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/Color.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/CubeTexture.h"
#include "scene/Mesh.h"

class Effect14 : public Effect {
 public:
  static constexpr int kTableSize = 4096;

  explicit Effect14(Renderer* effectRenderer);

  // The flat grid, the cube map; `offset` is added to the grid's placement.
  void init(const Vector& offset);
  void computeHeights();
  float plasmaHeight(float u, float v) const;
  void applyHeights();

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  int sineAt(int i) const { return sineTable[i]; }
  int tangentAt(int i) const { return tanTable[i]; }
  const Color& rampAt(int i) const { return colourRamp[i]; }
  float heightAt(int row, int column) const { return heights[row * vertsX + column]; }
  bool isHeightsDirty() const { return heightsDirty; }
  Mesh* getMesh() { return mesh.get(); }

 private:
  RefPtr<Mesh> mesh;
  RefPtr<CubeTexture> environment;
  float halfSizeX = 2500.0f;
  float halfSizeZ = 2500.0f;
  int columns = 70;
  int rows = 70;
  Vector position{0, 0, 0};
  Array<float> heights;
  int vertsX = 71;
  int vertsZ = 71;
  bool heightsDirty = true;
  std::unique_ptr<int[]> sineTable;
  std::unique_ptr<int[]> tanTable;
  int phase = 0;
  int phase3 = 0, phase5 = 0, phase7 = 0, phase11 = 0;
  Array<Color> colourRamp;
};
