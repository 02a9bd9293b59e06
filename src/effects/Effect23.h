#pragma once
// Effect23: a ride through a winding tube whose wall is covered with twisted
// spikes pointing inwards. The path comes from integrating slowly varying
// turn rates at 1000 steps a second; init sweeps the first 20 seconds of it
// into one static mesh of 1500 spikes (100 rings of 15), and at run time the
// same path is replayed and the tube drawn in the inverse of the current
// path frame, so a camera at the origin looking along +z rides along the
// centreline. After 20 seconds the ride starts over.
//
// The spikes carry the sphere-mapped texture "spikes" and are lit by one
// white point light that moves back and forth along the z axis. Every render
// switches all the renderer's lights off; passes 1 and 16 switch the tube's
// own light on again and draw.
//
// The step that passes 20 seconds restarts the ride (time, step clock,
// angles and frame back to 0) and ends the frame's stepping there: the rest
// of a long frame is dropped, so the step clock never runs ahead of the
// time (which would hold the tube still until the time caught up).
#include "effects/Effect.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "rendering/Light.h"
#include "scene/Mesh.h"

class Effect23 : public Effect {
 public:
  explicit Effect23(Renderer* effectRenderer) : Effect(effectRenderer) {}

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  void init();

  Mesh* getMesh() { return spikeMesh.get(); }
  PointLight* getLight() { return light.get(); }
  const Matrix& getPathFrame() const { return pathFrame; }
  double getStepClock() const { return stepClock.getClock(); }

  static constexpr double kStepsPerSecond = 1000.0;
  // Points around one layer of a spike: four sides of `edgePoints`.
  int pointsAround() const { return 4 * edgePoints; }
  int vertexIndex(int ring, int segment, int layer, int point) const {
    return ((ring * segments + segment) * layers + layer) * pointsAround() + point;
  }

 private:
  // One path step at time t: turns, moves `frame` 2 units along its new z
  // axis; returns true when it restarted the ride.
  bool stepPath(double t, Matrix& frame);
  void build();
  void buildSpike(int ring, int segment, const Matrix& from, const Matrix& to);
  void buildTriangles();

  RefPtr<Mesh> spikeMesh;
  RefPtr<PointLight> light;
  CarriedStepClock stepClock;
  Matrix pathFrame;
  float angleX = 0.0f;
  float angleY = 0.0f;
  float angleZ = 0.0f;
  int rings = 100;
  int segments = 15;
  float radius = 450.0f;
  int stepsPerRing = 200;
  int edgePoints = 5;
  int layers = 3;
  float spikeLength = 350.0f;
};
