#pragma once
// Effect40: a flat four-sided tube, 29.3 units wide and 6.2 high, growing
// along a meandering path at three path steps a second, capped by a flat
// arrowhead 170 units long riding at its tip; after 30 seconds it starts
// again from nothing on the same path. The path is a deterministic walk
// whose heading is a set of nested sines of the step number; the variation
// given to `init` shifts their phases, so instances with different
// variations grow along different paths. Tube and head carry "TRONIC" and
// are lit by the scene's lights.
//
// Draws in passes 1, 8 and 16 lit, and in the glow pass (4) with the tube
// unlit. The tube is reshaped at every update and its display refreshed at
// the next main drawing: rewritten in place while the ring count stays, made
// anew when a ring is added.
//
// Every ring looks along the path towards the next ring. While the length is
// a whole number of steps (at the start and right after a restart) the ring
// before the tip lies on the tip itself; it then looks towards the next
// distinct path point, so it never collapses.
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Effect40 : public Effect {
 public:
  explicit Effect40(Renderer* effectRenderer);

  void init(float variation);
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  // The path at position p (in path steps, p >= 0); extends the cache.
  Vector pathPoint(float p);
  // Reshapes the tube for the current length.
  void rebuild();

  float getLength() const { return length; }
  // For tests and tools: grows the tube to `steps` and reshapes it.
  void setLength(float steps);
  int getCachedPointCount() const { return pathPoints.getCount(); }
  Mesh* getTubeMesh() const { return tubeMesh.get(); }
  Mesh* getHeadMesh() const { return headMesh.get(); }
  Matrix getHeadMatrix() const { return headMatrix; }

  static constexpr float kGrowthRate = 3.0f;
  static constexpr double kRestartTime = 30.0;
  static constexpr int kCorners = 4;

 private:
  void buildHead();
  void prepareMesh(Mesh& mesh);
  // The path position of ring j of the current tube and of what it faces.
  float ringPosition(int j, int tipRing) const;
  void writeTopology(int sections);
  void writeRing(int j, const Matrix& frame, const Vector& centre);
  void refreshTubeDisplay();
  void drawTube(bool refresh);

  RefPtr<Mesh> tubeMesh;
  RefPtr<Mesh> headMesh;
  RefPtr<Texture> texture;
  Matrix headMatrix;
  bool tubeDirty = false;
  float length = 0.0f;
  float stepSize = 1.0f;
  float tubeRadius = 15.0f;
  float cornerAngle = 1.36135685f;
  float textureRings = 5.0f;
  float headBackOffset = 20.0f;
  float headBackDepth = 10.0f;
  float headLength = 170.0f;
  Array<Vector> pathPoints;
  Vector heading{0.0f, 0.0f, -1.0f};
  float stride = 4.0f;
  Vector rates{0.13f, 0.12f, 0.11f};
  Vector innerRates{0.33f, 0.32f, 0.31f};
  Vector amplitudes{8.0f, 8.0f, 8.0f};
  float phase = 0.0f;
  // The sections the topology and the display were last made for.
  int topologySections = -1;
  int displaySections = -1;
};
