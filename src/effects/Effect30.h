#pragma once
// Effect30: a closed tube of 100 rings of 10 vertices running once around a
// loop of about 150 units radius whose radius and height wobble with the
// time. The object tumbles slowly about all three axes, the tube's wall
// carries four ridges around its circumference, and in the second half of
// every two seconds a bump of up to 50 units swells and falls on every other
// vertex of every other ring.
//
// In the main and mirrored passes (1, 8) the tube reflects a cube texture
// showing "TRONIC" on every face, reshaped for the factors of the last
// update; in the glow and second main passes (4, 16) it carries "TUNNEL",
// lit, as last shaped.
#include "effects/Effect.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/CubeTexture.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Effect30 : public Effect {
 public:
  explicit Effect30(Renderer* effectRenderer);

  void init();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  // The loop at ring position u (0 to rings; rings is 0 again).
  Vector pathPoint(float u) const;
  // Places every ring for the current factors and pulse.
  void buildRings();

  Mesh* getMesh() const { return mesh.get(); }
  const Matrix& getObjectMatrix() const { return objectMatrix; }
  float getPulse() const { return pulse; }

  static constexpr int kRings = 100;
  static constexpr int kSides = 10;

 private:
  void buildTopology();
  void drawEnvironment();
  void drawTextured();

  RefPtr<Mesh> mesh;
  RefPtr<Texture> texture;
  RefPtr<CubeTexture> environment;
  Matrix objectMatrix;
  bool ringsDirty = false;
  int rings = kRings;
  int sides = kSides;
  float tubeRadiusMin = 60.0f;
  float tubeRadiusMax = 60.0f;
  float loopRadius = 150.0f;
  int heightWaves = 2;
  float heightAmplitude = 288.0f;
  int loopWaves = 3;
  float loopAmplitude = 312.0f;
  int tubeWaves = 14;
  float pulseHeight = 50.0f;
  int ridges = 4;
  float ridgeHeight = 10.0f;
  float vRepeat = 20.0f;
  float uRepeat = 2.0f;
  float tubeFactor = 1.0f;
  float loopFactor = 1.0f;
  float heightFactor = 1.0f;
  float pulse = 0.0f;
};
