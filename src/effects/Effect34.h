#pragma once
// Effect34: a twisting bundle of 40 thin vertical tubes, each 20000 units
// long, winding about the y axis along sums of nested sines with their own
// amplitudes and phases. Every tube spins about y at its own rate, and the
// bundle sinks at 250 units a second, jumping back up every 80 seconds. The
// tubes mirror the cube texture "spheres".
//
// Draws in passes 1 and 16 and in every pass with the glow bit (4) set; it
// leaves the sphere map "tronic2" bound and additive blend factors set, with
// blending off.
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/CubeTexture.h"
#include "rendering/SphereMapTexture.h"
#include "scene/Mesh.h"

// One tube of the bundle. It needs all four of its parameter sets, in any
// order, before it can build its mesh; its rings are horizontal circles
// about its axis, collapsed to the axis at both ends.
class WavyTube : public Object {
 public:
  void setShape(float amplitude, float radius, float length, int rings, int sides);
  void setWaveX(float a, float b, float c, float d);
  void setWaveZ(float a, float b, float c, float d);
  void setSpeed(float radiansPerSecond);
  // A fatal error, and no mesh, unless all four setters have run.
  void build(Renderer* tubeRenderer);

  // The axis at t (0 at the bottom), through the tube's current matrix.
  Vector pointAt(float t) const;
  // Places the tube for `time` and draws it.
  void render(float time);

  Mesh* getMesh() const { return mesh.get(); }
  const Matrix& getMatrix() const { return matrix; }
  float getSpeed() const { return speed; }

  static constexpr float kSinkSpeed = 250.0f;

 private:
  RefPtr<Mesh> mesh;
  Matrix matrix;
  float amplitude = 0.0f;
  float radius = 0.0f;
  float length = 0.0f;
  int rings = 0;
  int sides = 0;
  float xWave[4] = {};
  float zWave[4] = {};
  float speed = 0.0f;
  bool shapeSet = false;
  bool xSet = false;
  bool zSet = false;
  bool speedSet = false;
  Renderer* renderer = nullptr;
};

class Effect34 : public Effect {
 public:
  explicit Effect34(Renderer* effectRenderer);

  void init();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  int getTubeCount() const { return tubes.getCount(); }
  WavyTube* getTube(int i) const { return tubes[i].get(); }

  static constexpr int kTubes = 40;

 private:
  RefPtr<CubeTexture> environment;
  RefPtr<SphereMapTexture> tubeTexture;
  Array<RefPtr<WavyTube>> tubes;
};
