/*
 * Simulates chains of points and turns them into ribbons two vertices wide. update converts
 * elapsed time into whole steps; each step sets the first two points of every strand, lets
 * ChainFollowing pull the rest along and marks the ribbons as out of date. render then rebuilds
 * vertices and normals from the points before drawing. init has to run first, because it sizes the
 * strands and the mesh that the other methods index.
 */
#include "effects/Effect25.h"

#include <cmath>

#include "effects/ChainFollowing.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

DroppedStepClock Effect25::stepClock;

void Effect25::init() {
  time = 0.0;
  segmentLength = 9.0f;
  pointsPerStrand = 20;
  strandsPerRing = 20;
  rings = 7;
  followFactor = 0.7f;
  halfWidth.set(1.3f, 1.3f, 0.0f);
  strands.setCount(rings * strandsPerRing);
  for (int s = 0; s < strands.getCount(); ++s) {
    strands[s].points.setCount(pointsPerStrand);
    strands[s].points.fill(Vector(0.0f, 0.0f, 0.0f));
  }
  texture = rmTexture.getSphereMapTexture("spikes");

  mesh = new Mesh;
  mesh->setMaterialCount(1);
  mesh->getMaterial(0).twoSided = true;
  mesh->addColors(1, false)->set(1.0f, 1.0f, 1.0f, 1.0f);
  buildTriangles();
  const int vertices = 2 * strands.getCount() * pointsPerStrand;
  mesh->addVertices(vertices, false);
  mesh->addNormals(vertices, false);
  // Comes after addVertices, since it writes into those vertices. The points are all still at the
  // origin, so the ribbons have no length yet.
  buildRibbons();
  mesh->createMeshDisplay(renderer, true);
}

// Two triangles a segment between the left (even) and right (odd) edge
// vertices of its two points.
void Effect25::buildTriangles() {
  // Strand 1 starts at vertex 2 * 20 = 40 and triangle 2 * 19 = 38, so its first pair is 40, 41,
  // 43 and 43, 42, 40. No segment joins one strand to the next.
  const int segments = pointsPerStrand - 1;
  Triangle* triangles = mesh->addTriangles(2 * strands.getCount() * segments, false);
  for (int s = 0; s < strands.getCount(); ++s) {
    for (int k = 0; k < segments; ++k) {
      const int d = 2 * (s * pointsPerStrand + k);
      Triangle* pair = triangles + 2 * (s * segments + k);
      pair[0].setVertices(d, d + 1, d + 3).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
      pair[1].setVertices(d + 3, d + 2, d).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
    }
  }
}

// Each point becomes a short crossbar along a diagonal of the screen as the
// camera sees it now.
void Effect25::buildRibbons() {
  Vector across = halfWidth;
  // Transformed as a normal, so the camera's position does not shift the offset, only its
  // orientation turns it.
  if (renderer != nullptr) across.transformNormal(renderer->getCameraMatrix());
  for (int s = 0; s < strands.getCount(); ++s) {
    for (int k = 0; k < pointsPerStrand; ++k) {
      const Vector& p = strands[s].points[k];
      const int v = 2 * (s * pointsPerStrand + k);
      mesh->getVertex(v) = p - across;
      mesh->getVertex(v + 1) = p + across;
    }
  }
  mesh->calculateVertexNormals();
}

void Effect25::step() {
  const float t = static_cast<float>(time);
  const Vector root(80.0f * std::sin(std::sin(t / 7.0f) + kTwoPi * t / 20.0f),
                    80.0f * std::cos(std::sin(t / 5.0f) + kTwoPi * t / 20.0f),
                    80.0f * std::sin(std::sin(t / 3.0f) + kTwoPi * t / 7.0f));
  Matrix aboutX, aboutY, aboutZ;
  aboutX.setRotationX(3.33f * t / 4.0f);
  aboutY.setRotationY(7.77f * t / 4.0f);
  aboutZ.setRotationZ(5.55f * t / 4.0f);
  const Matrix tuft = aboutX * aboutY * aboutZ;
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < strandsPerRing; ++j) {
      Matrix around, ring;
      // Neighbouring strands of a ring are 360 / 20 = 18 degrees apart. The rotations keep the
      // length of first, so the second point lies 9 units from the root.
      around.setRotationX(kTwoPi * static_cast<float>(j) / static_cast<float>(strandsPerRing));
      ring.setRotationY(kTwoPi * static_cast<float>(i) / static_cast<float>(rings));
      Vector first(0.0f, 0.0f, segmentLength);
      first.transformCoord(around * ring * tuft);
      Array<Vector>& points = strands[i * strandsPerRing + j].points;
      // Only these two points are placed outright; the others enter pull where the last step left
      // them, which makes the strands trail.
      points[0] = root;
      points[1] = root + first;
      ChainFollowing::pull(points.at(0), pointsPerStrand, segmentLength, followFactor);
    }
  }
  ++stepCount;
  redraw = true;
}

void Effect25::update(double dt) {
  stepClock.start(time);
  if (!advance(dt)) return;
  const int steps = stepClock.steps(time, kStep);
  // time does not change inside this loop, so extra steps in a long frame keep the same root and
  // only pull the chains further.
  for (int i = 0; i < steps; ++i) step();
}

void Effect25::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setObjectTransform(objectMatrix, 0);
  renderer->setTexture(0, texture.get());
  if (redraw) {
    buildRibbons();
    mesh->updateDisplay(true, false, false, true);
    redraw = false;
  }
  mesh->renderMeshDisplay();
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
  renderer->setRenderState(RenderStateId::blendOperation, RenderStateValue::blendAdd);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
}
