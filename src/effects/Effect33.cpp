/*
 * Draws a box with a sphere showing through round holes in its faces, using depth and draw order
 * instead of cutting geometry. init sets the sizes and then builds three meshes from them; update
 * derives the sphere's position and the box's rotation from the clock; render runs the stages in a
 * fixed order. That order matters because state is handed on: the core takes its texture and
 * transform from the sphere stage, and the rings take the depth-only blend and the locked cull
 * mode from the core stage. drawRings then restores what the box needs.
 */
#include "effects/Effect33.h"

#include <cmath>

#include "effects/BoxLayout.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {

constexpr float kPi = 3.14159265f;
// The gap that keeps the clip planes just outside the faces.
constexpr float kGap = 1.0f;
constexpr int kSpherePlanes = 7;  // planes 0 to 2
constexpr int kRingPlanes = 15;   // planes 0 to 3

float component(const Vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

void setComponent(Vector& v, int axis, float value) {
  if (axis == 0) v.x = value;
  if (axis == 1) v.y = value;
  if (axis == 2) v.z = value;
}

}  // namespace

Effect33::Effect33(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect33::init() {
  environment = rmTexture.getCubeTexture("sv1_spheres");
  sphereRadius = 50.0f;
  sphereColumns = sphereRows = 40;
  boxHalfX = boxHalfY = boxHalfZ = 50.0f;
  ringSegments = 40;
  ringHalfHeight = 1.0f;
  buildSphere();
  buildBox();
  buildRingCylinder();
}

void Effect33::buildSphere() {
  sphere = RefPtr<Mesh>(new Mesh);
  sphere->setMaterialCount(1);
  sphere->getMaterial(0).twoSided = false;
  sphere->setColorCount(1)->set(1.0f, 1.0f, 1.0f, 1.0f);
  // One cell count serves rows and columns, so the two must be equal: 40 of each give 39 x 39
  // cells and 3042 triangles.
  const int cells = sphereColumns - 1;
  Triangle* triangles = sphere->addTriangles(cells * cells * 2, false);
  Vector* vertices = sphere->addVertices(sphereColumns * sphereRows, false);
  Vector* normals = sphere->addNormals(sphereColumns * sphereRows, false);
  for (int i = 0; i < sphereRows; ++i) {
    for (int j = 0; j < sphereColumns; ++j) {
      const float theta = static_cast<float>(i) / static_cast<float>(sphereRows - 1) * kPi;
      // The last column reaches the full turn and repeats the first column's positions, so no
      // index has to wrap round the seam.
      const float phi = static_cast<float>(j) / static_cast<float>(sphereColumns - 1) * 2.0f * kPi;
      Vector& v = vertices[j + sphereColumns * i];
      v.set(sphereRadius * std::sin(theta) * std::sin(phi), sphereRadius * std::cos(theta),
            sphereRadius * std::sin(theta) * std::cos(phi));
      normals[j + sphereColumns * i] = v.getNormalized();
    }
  }
  for (int i = 0; i < cells; ++i) {
    for (int j = 0; j < cells; ++j) {
      // a, b, c and d go round one cell, which is split along a-c. Cell i = 1, j = 2 has a = 42, b
      // = 43, c = 83, d = 82 and owns triangles 82 and 83.
      const int a = sphereColumns * i + j, b = a + 1;
      const int c = sphereColumns * (i + 1) + j + 1, d = sphereColumns * (i + 1) + j;
      const int t = 2 * (cells * i + j);
      triangles[t].setVertices(a, b, c);
      triangles[t + 1].setVertices(c, d, a);
      for (int k = 0; k < 2; ++k) triangles[t + k].setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
    }
  }
  sphere->createMeshDisplay(renderer, false);
}

void Effect33::buildBox() {
  box = RefPtr<Mesh>(new Mesh);
  box->setMaterialCount(1);
  box->getMaterial(0).twoSided = false;
  box->setColorCount(1)->set(1.0f, 1.0f, 1.0f, 1.0f);
  Vector* corners = box->setVertexCount(BoxLayout::kCorners);
  BoxLayout::writeCorners(corners, Vector(0, 0, 0), Vector(boxHalfX, boxHalfY, boxHalfZ));
  Vector* normals = box->setNormalCount(BoxLayout::kCorners);
  const Vector faceNormals[6] = {Vector(0, 0, -1), Vector(1, 0, 0),  Vector(0, 1, 0),
                                 Vector(0, -1, 0), Vector(0, 0, 1), Vector(-1, 0, 0)};
  for (int f = 0; f < 6; ++f) normals[f] = faceNormals[f];
  normals[6] = corners[6].getNormalized();
  normals[7] = corners[7].getNormalized();
  Triangle* triangles = box->setTriangleCount(BoxLayout::kTriangles);
  for (int t = 0; t < BoxLayout::kTriangles; ++t) {
    const int* c = BoxLayout::kTriangleCorners[t];
    const int face = t / 2;
    triangles[t].setVertices(c[0], c[1], c[2]).setNormals(face, face, face).setColors(0, 0, 0).setMaterial(0);
  }
  box->createMeshDisplay(renderer, false);
}

// Radius 1 lets drawRingsOnAxis set the width by scaling x and z alone. Vertices 0 and 1 are the
// cap centres; after them segment i owns 2i + 2 at the bottom and 2i + 3 at the top.
void Effect33::buildRingCylinder() {
  ringCylinder = RefPtr<Mesh>(new Mesh);
  ringCylinder->setMaterialCount(1);
  ringCylinder->getMaterial(0).unbindTexture = true;
  ringCylinder->setColorCount(1)->set(0.2f, 0.2f, 0.2f, 1.0f);
  Vector* vertices = ringCylinder->setVertexCount(2 * ringSegments + 2);
  vertices[0].set(0.0f, -ringHalfHeight, 0.0f);
  vertices[1].set(0.0f, ringHalfHeight, 0.0f);
  for (int i = 0; i < ringSegments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(ringSegments);
    vertices[2 * i + 2].set(std::sin(a), -ringHalfHeight, std::cos(a));
    vertices[2 * i + 3].set(std::sin(a), ringHalfHeight, std::cos(a));
  }
  Triangle* triangles = ringCylinder->setTriangleCount(4 * ringSegments);
  for (int i = 0; i < ringSegments; ++i) {
    const int b0 = 2 * i + 2, t0 = 2 * i + 3;
    const int b1 = 2 * ((i + 1) % ringSegments) + 2, t1 = b1 + 1;
    triangles[4 * i].setVertices(t0, t1, 1);      // top cap
    triangles[4 * i + 1].setVertices(b1, b0, 0);  // bottom cap
    triangles[4 * i + 2].setVertices(t1, t0, b0);
    triangles[4 * i + 3].setVertices(b0, b1, t1);
    for (int k = 0; k < 4; ++k) triangles[4 * i + k].setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
  }
  ringCylinder->createMeshDisplay(renderer, false);
}

// Both matrices are computed from the whole elapsed time, so errors do not build up from frame to
// frame. The centre swings up to about 50 units on each axis, as far as the faces.
void Effect33::update(double dt) {
  if (!advance(dt)) return;
  const float t = static_cast<float>(time);
  spherePlacement.setPosition(50.0f * fastSin(t * 1.22f * 1.5f), 50.0f * fastSin(t * 2.13f * 1.4f),
                              50.0f * fastCos(t * 3.12f * 1.3f));
  Matrix aboutX, aboutY, aboutZ;
  aboutX.setRotationX(0.75f * t);
  aboutY.setRotationY(0.62f * t);
  aboutZ.setRotationZ(0.57f * t);
  boxRotation = aboutX * aboutY * aboutZ;
}

// Unsigned distance in sphere radii: face 50, centre 20 and radius 50 give 0.6, while face -50
// gives 1.4.
float Effect33::faceDistance(float face, float centre, float radius) { return std::fabs((face - centre) / radius); }

// Falls along a quarter cosine from the full radius at distance 0 to nothing at 1; 0.6 gives 50 *
// cos(54 degrees), about 29.4.
float Effect33::ringRadius(float distance) const { return sphereRadius * fastCos(distance * kPi / 2.0f); }

// The quaternion serves as four plane coefficients. The order of the points decides which way the
// plane faces and so which half survives; swapping two would keep the outside.
Quaternion Effect33::boxPlane(const Vector& p1, const Vector& p2, const Vector& p3) const {
  Vector a = p1, b = p2, c = p3;
  a.transformCoord(boxRotation);
  b.transformCoord(boxRotation);
  c.transformCoord(boxRotation);
  Quaternion plane;
  plane.setPlaneFromPoints(a, b, c);
  return plane;
}

void Effect33::setBoxPlane(int index, const Vector& p1, const Vector& p2, const Vector& p3) {
  renderer->setClipPlane(index, boxPlane(p1, p2, p3));
}

void Effect33::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  drawSphereClipped();
  drawCore();
  drawRings();
  renderer->setObjectTransform(boxRotation, 0);
  renderer->setTexture(0, environment.get());
  box->renderMeshDisplay();
}

void Effect33::drawSphereClipped() {
  const Vector c = getSphereCentre();
  const float x = boxHalfX + kGap, y = boxHalfY + kGap, z = boxHalfZ + kGap;
  renderer->setRenderState(RenderStateId::clipPlanes, renderer->getRenderState(RenderStateId::clipPlanes) | kSpherePlanes);
  // One plane per axis is enough because the box's half size and the sphere's radius are equal:
  // with c.x = 20 the +x face is 30 away and gets crossed, while the -x face is 70 away, out of
  // reach.
  if (c.x > 0) {
    setBoxPlane(0, Vector(x, 0, 0), Vector(x, 1, 0), Vector(x, 0, -1));
  } else {
    setBoxPlane(0, Vector(-x, 0, 0), Vector(-x, 1, 0), Vector(-x, 0, 1));
  }
  if (c.y > 0) {
    setBoxPlane(1, Vector(0, y, 0), Vector(1, y, 0), Vector(0, y, 1));
  } else {
    setBoxPlane(1, Vector(0, -y, 0), Vector(1, -y, 0), Vector(0, -y, -1));
  }
  if (c.z > 0) {
    setBoxPlane(2, Vector(0, 0, z), Vector(1, 0, z), Vector(0, -1, z));
  } else {
    setBoxPlane(2, Vector(0, 0, -z), Vector(1, 0, -z), Vector(0, 1, -z));
  }
  renderer->setTexture(0, environment.get());
  renderer->setObjectTransform(spherePlacement * boxRotation, 0);
  // Without depth from the sphere, the box drawn last can cover it wherever no ring has claimed
  // the depth buffer.
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  sphere->renderMeshDisplay();
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
  renderer->setRenderState(RenderStateId::clipPlanes,
                           renderer->getRenderState(RenderStateId::clipPlanes) & ~kSpherePlanes);
}

void Effect33::drawCore() {
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendOne);
  renderer->setDeferredMode(0);
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
  // Disabling the state locks it, so the materials drawn from here on cannot change culling until
  // drawRings enables it again.
  renderer->setRenderStateEnabled(RenderStateId::cullMode, false);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  Matrix half;
  half.scale(0.5f);
  // Scaling comes first in the product, so the sphere shrinks about its own centre and keeps the
  // place the sphere stage gave it.
  renderer->setObjectTransform(half * renderer->getObjectTransform(0), 0);
  sphere->renderMeshDisplay();
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  // From here on the colour buffer stays as it is: only depth is written.
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendZero);
}

// Clipping to the face square keeps a wide ring from writing depth past the box's edge. With the
// centre at x = 40, y = 40, the +x ring has a radius of about 47.6 and would reach y = 87.6; the
// plane stops it at 51.
void Effect33::drawRings() {
  const float x = boxHalfX + kGap, y = boxHalfY + kGap, z = boxHalfZ + kGap;
  auto enableRingPlanes = [&] {
    renderer->setRenderState(RenderStateId::clipPlanes,
                             renderer->getRenderState(RenderStateId::clipPlanes) | kRingPlanes);
  };
  // Rings on the y faces, kept within x and z.
  setBoxPlane(0, Vector(-x, 0, 0), Vector(-x, -1, 0), Vector(-x, -1, -1));
  setBoxPlane(1, Vector(x, 0, 0), Vector(x, -1, 0), Vector(x, -1, 1));
  // Planes 2 and 3 bound z and stay in force for the x faces, which replace only planes 0 and 1.
  setBoxPlane(2, Vector(0, 0, -z), Vector(-1, 0, -z), Vector(-1, -1, -z));
  setBoxPlane(3, Vector(0, 0, z), Vector(-1, 0, z), Vector(-1, 1, z));
  enableRingPlanes();
  drawRingsOnAxis(1, Matrix());
  // On the x faces, kept within y and z.
  setBoxPlane(0, Vector(0, -y, 0), Vector(-1, -y, 0), Vector(-1, -y, 1));
  setBoxPlane(1, Vector(0, y, 0), Vector(-1, y, 0), Vector(-1, y, -1));
  enableRingPlanes();
  Matrix ontoX;
  ontoX.setRotationZ(kPi / 2.0f);
  drawRingsOnAxis(0, ontoX);
  // On the z faces, kept within x and y.
  setBoxPlane(0, Vector(-x, 0, 0), Vector(-x, 0, -1), Vector(-x, 1, -1));
  setBoxPlane(1, Vector(x, 0, 0), Vector(x, 0, -1), Vector(x, -1, -1));
  setBoxPlane(2, Vector(0, -y, 0), Vector(-1, -y, 0), Vector(-1, -y, 1));
  setBoxPlane(3, Vector(0, y, 0), Vector(-1, y, 0), Vector(-1, y, -1));
  enableRingPlanes();
  Matrix ontoZ;
  ontoZ.setRotationX(kPi / 2.0f);
  drawRingsOnAxis(2, ontoZ);

  renderer->setRenderState(RenderStateId::clipPlanes,
                           renderer->getRenderState(RenderStateId::clipPlanes) & ~kRingPlanes);
  renderer->setRenderStateEnabled(RenderStateId::cullMode, true);
  // The ring caps stand one unit in front of the face, so the box's pixels behind them fail this
  // test and the sphere already drawn there remains.
  renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareLessEqual);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
}

void Effect33::drawRingsOnAxis(int axis, const Matrix& turnOntoAxis) {
  const Vector centre = getSphereCentre();
  const float half = component(Vector(boxHalfX, boxHalfY, boxHalfZ), axis);
  for (float face : {-half, half}) {
    const float d = faceDistance(face, component(centre, axis), sphereRadius);
    if (!(d < 1.0f)) continue;
    const float r = ringRadius(d);
    // m[5] stays 1, so the ring widens but its height of two units does not change.
    Matrix widen;
    widen.m[0] = r;
    widen.m[10] = r;
    Vector at = centre;
    setComponent(at, axis, face);
    // Read from the left: widen, turn onto the axis, move to the face, then rotate with the box.
    // Turning has to come before the move, or it would swing the ring away from its face.
    renderer->setObjectTransform(widen * turnOntoAxis * Matrix(at) * boxRotation, 0);
    ringCylinder->renderMeshDisplay();
  }
}
