/*
 * Builds a winding tube of inward spikes and flies the viewer through it. stepPath defines the
 * path for both uses: build runs it over the whole length to place the rings, and update runs it
 * again in real time to move pathFrame. Both must start from zero angles and use the same times,
 * or the ride would leave the tube. render applies the inverse of pathFrame to the mesh, so the
 * tube moves past a viewer who stays put.
 */
#include "effects/Effect23.h"

#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

namespace {

// Ring point at angle `angle` around the path, `distance` from it.
Vector onRing(float distance, float angle) { return Vector(distance * fastSin(angle), distance * fastCos(angle), 0.0f); }

Vector transformedPoint(Vector v, const Matrix& m) {
  v.transformCoord(m);
  return v;
}

// A direction takes the matrix's rotation but not its translation, unlike the point above.
Vector transformedDirection(Vector v, const Matrix& m) {
  v.transformNormal(m);
  return v;
}

Vector along(const Vector& from, const Vector& to, float f) {
  return Vector(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, from.z + (to.z - from.z) * f);
}

}  // namespace

void Effect23::init() {
  time = 0.0;
  stepClock.reset();
  pathFrame.setIdentity();
  rings = 100;
  segments = 15;
  radius = 450.0f;
  stepsPerRing = 200;
  edgePoints = 5;
  layers = 3;
  spikeLength = 350.0f;
  light = new PointLight(renderer);
  light->setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
  light->setAttenuation(0.0f, 0.005f, 0.0f);
  light->setIntensity(4.0f);
  light->setEnabled(true);
  build();
}

// Advances the frame by one step at time t. The heading is the running sum in angleX, angleY and
// angleZ, so the result depends on all earlier steps and not on t alone. The step past the end
// also restarts the ride and returns true.
bool Effect23::stepPath(double t, Matrix& frame) {
  const float T = static_cast<float>(t);
  angleX += 0.0004f * (fastSin(fastSin(0.22f * T) + 0.25f * T) + fastSin(fastSin(0.23f * T) + 0.17f * T));
  angleY += 0.0004f * (fastSin(fastSin(0.31f * T) + 0.27f * T) + fastSin(fastSin(0.25f * T) + 0.29f * T));
  angleZ += 0.0004f * fastSin(fastSin(0.52f * T) + 0.34f * T);
  Matrix aboutZ, aboutY, aboutX;
  aboutZ.setRotationZ(angleZ);
  aboutY.setRotationY(angleY);
  aboutX.setRotationX(angleX);
  // The position moves along the new heading, 2 units a step, so the 200 steps of a ring cover 400
  // units of path.
  const Matrix rotation = aboutZ * aboutY * aboutX;
  // Two units along the rotation's third row.
  frame.setPosition(frame.getPosition() + Vector(2.0f * rotation.m[8], 2.0f * rotation.m[9], 2.0f * rotation.m[10]));
  frame.copyRotation(rotation);
  // 100 * 200 steps at 1000 a second make 20 s. build's last step is at about 19.999 s, so
  // building does not reach the restart below.
  if (t <= rings * stepsPerRing / kStepsPerSecond) return false;
  time = 0.0;
  stepClock.reset();
  angleX = angleY = angleZ = 0.0f;
  pathFrame.setIdentity();
  return true;
}

void Effect23::build() {
  angleX = angleY = angleZ = 0.0f;
  const int vertices = rings * segments * layers * pointsAround();
  spikeMesh = new Mesh;
  spikeMesh->setMaterialCount(1);
  Material& material = spikeMesh->getMaterial(0);
  material.textureNames.add("!senvi-spikes");
  material.lit = true;
  material.diffuse.set(1.0f, 1.0f, 1.0f, 1.0f);
  material.ambient.set(1.0f, 1.0f, 1.0f, 1.0f);
  material.specular.set(0.0f, 0.0f, 0.0f, 1.0f);
  material.emissive.set(0.0f, 0.0f, 0.0f, 1.0f);
  material.power = 20.0f;
  material.twoSided = false;
  spikeMesh->setVertexCount(vertices);
  spikeMesh->setNormalCount(vertices);
  spikeMesh->setColorCount(1)->set(1.0f, 1.0f, 1.0f, 1.0f);

  Matrix frame;
  double t = 0.0;
  for (int r = 0; r < rings; ++r) {
    // The frame runs on from ring to ring, so a ring starts exactly where the previous one ended
    // and the wall has no gaps.
    const Matrix from = frame;
    for (int step = 0; step < stepsPerRing; ++step) {
      stepPath(t, frame);
      t += 1.0 / kStepsPerSecond;
    }
    for (int s = 0; s < segments; ++s) buildSpike(r, s, from, frame);
  }
  buildTriangles();
  // Needs the finished triangles, and replaces the placeholder normals written by buildSpike.
  spikeMesh->calculateVertexNormals();
  spikeMesh->createMeshDisplay(renderer, false);
  // Building leaves the angles at the end of the path; the ride has to begin with the same zeros
  // as build did.
  angleX = angleY = angleZ = 0.0f;
}

// The spike of ring r, segment s on the quad between the path frames at
// the ring's start and end: a square base on the wall that turns into a
// circle and shrinks to a tip as it rises inwards.
void Effect23::buildSpike(int r, int s, const Matrix& from, const Matrix& to) {
  const float step = kTwoPi / static_cast<float>(segments);
  const float a0 = step * static_cast<float>(s), a1 = step * static_cast<float>(s + 1);
  // The quad's corners: c0 and c1 at the ring's start, c3 and c2 at its end, with c0 and c3
  // sharing the angle a0.
  const Vector c0 = transformedPoint(onRing(radius, a0), from);
  const Vector c1 = transformedPoint(onRing(radius, a1), from);
  const Vector c2 = transformedPoint(onRing(radius, a1), to);
  const Vector c3 = transformedPoint(onRing(radius, a0), to);
  // The negative distance turns the point at the segment's middle angle into a direction towards
  // the path.
  const Vector inward = onRing(-1.0f, step * (static_cast<float>(s) + 0.5f));
  Vector n = transformedDirection(inward, from) + transformedDirection(inward, to);
  n.scale(0.5f);
  // A random height factor from 0.1 to 1.2. The tip rises by 2/3 of the scaled length, so by 350 *
  // 1.2 * 2/3 = 280 at most, which leaves the middle of the tube of radius 450 open.
  const float scale = randomFloat() * 1.1f + 0.1f;
  const int around = pointsAround();
  for (int l = 0; l < layers; ++l) {
    // With three layers rise is 0, 1/3, 2/3 and shrink is 1, 1/2, 0: the full base, a half-size
    // ring, and a last layer whose points all fall together in the tip. At least two layers are
    // needed, as shrink divides by layers - 1.
    const float rise = static_cast<float>(l) / static_cast<float>(layers);
    const float shrink = 1.0f - static_cast<float>(l) / static_cast<float>(layers - 1);
    for (int m = 0; m < around; ++m) {
      // Walks round the edge of the unit square, edgePoints points to a side. For m = 7 the side
      // is 1 and f = 0.4, which gives the point a = 1, b = 0.4.
      const int side = m / edgePoints;
      const float f = static_cast<float>(m % edgePoints) / static_cast<float>(edgePoints);
      float a = side == 0 ? f : (side == 1 ? 1.0f : (side == 2 ? 1.0f - f : 0.0f));
      float b = side == 0 ? 0.0f : (side == 1 ? f : (side == 2 ? 1.0f : 1.0f - f));
      const float angle = kTwoPi * static_cast<float>(m) / static_cast<float>(around) - kTwoPi / 8.0f;
      const float cx = 0.5f + 0.5f * fastCos(angle);
      const float cy = 0.5f + 0.5f * fastSin(angle);
      // Moves the square's point towards the circle by the share rise, then the next step pulls it
      // towards the centre (0.5, 0.5) by shrink.
      a += (cx - a) * rise;
      b += (cy - b) * rise;
      a = 0.5f + (a - 0.5f) * shrink;
      b = 0.5f + (b - 0.5f) * shrink;
      // Maps the unit square onto the wall quad: a runs around the tube, b along the path.
      const Vector p = along(along(c0, c1, a), along(c3, c2, a), b);
      Vector lift = n;
      lift.scale(spikeLength * scale * rise);
      const int v = vertexIndex(r, s, l, m);
      spikeMesh->getVertex(v) = p + lift;
      spikeMesh->getNormal(v).set(0.0f, 1.0f, 0.0f);
    }
  }
}

void Effect23::buildTriangles() {
  const int around = pointsAround();
  Triangle* triangles = spikeMesh->setTriangleCount(rings * segments * (layers - 1) * around * 2);
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      for (int l = 0; l + 1 < layers; ++l) {
        for (int m = 0; m < around; ++m) {
          // Wraps the last point to the first, which closes the band around the spike.
          const int next = (m + 1) % around;
          const int i0 = vertexIndex(r, s, l, m), i1 = vertexIndex(r, s, l, next);
          const int i2 = vertexIndex(r, s, l + 1, next), i3 = vertexIndex(r, s, l + 1, m);
          // Each quad has its own pair of slots, counted by ring, segment, layer and point. For r
          // = 0, s = 1, l = 1, m = 0 the band number is (0 + 1) * 2 + 1 = 3, so the pair starts at
          // 6 * around.
          Triangle* pair = triangles + 2 * (((r * segments + s) * (layers - 1) + l) * around + m);
          pair[0].setVertices(i0, i1, i2).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
          pair[1].setVertices(i2, i3, i0).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
        }
      }
    }
  }
}

void Effect23::update(double dt) {
  if (!advance(dt)) return;
  // Each step runs at the step clock's time, which then moves on by 0.001:
  // the same sums build stepped its path with, so the ride follows the tube
  // and the step past 20 s is the one that restarts it.
  const int steps = stepClock.dueAtRate(time, kStepsPerSecond);
  for (int i = 0; i < steps; ++i) {
    // After a restart the time and the step clock are back at 0, so the remaining steps, counted
    // for the finished ride, are dropped.
    if (stepPath(stepClock.getClock(), pathFrame)) break;
    stepClock.stepAtRate(kStepsPerSecond);
  }
}

void Effect23::render(Renderable*, int passFlags) {
  // Comes before the early return, so the lights are disabled even when nothing is drawn here.
  renderer->disableLights();
  if (!active || !drawsInMainPasses(passFlags)) return;
  Matrix ride = pathFrame;
  ride.invert();
  renderer->setObjectTransform(ride, 0);
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::on);
  // The light swings along z between 0 and 2000, starting at 1000, once in 4 pi or about 12.6 s.
  light->setPosition(Vector(0.0f, 0.0f, 1000.0f + 1000.0f * fastSin(static_cast<float>(time) / 2.0f)));
  light->setEnabled(true);
  light->update();
  spikeMesh->renderMeshDisplay();
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setDeferredMode(1);
}
