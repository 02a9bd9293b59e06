#pragma once
// Effect33: a chrome box (half size 50) turning in space with a chrome
// sphere of radius 50 drifting inside it, so that the sphere keeps poking
// through the box's faces. Where it crosses a face the box shows a round
// hole through which the sphere is seen, and the sphere is cut flush with
// that face. Nothing is cut on the processor: user clip planes, depth-only
// drawing and the draw order do it all.
//
//  1. the sphere, without depth writes, clipped at the faces it pokes
//     through (planes 0 to 2);
//  2. a half-size additive copy of the sphere, its glowing core;
//  3. short invisible cylinders, the rings, written into the depth buffer
//     only, on every face the sphere crosses, as wide as the circle where
//     the sphere meets the face and clipped to the face square (planes 0
//     to 3);
//  4. the opaque box, whose faces fail the depth test inside the rings.
//
// Drawn in passes 1 and 16. Afterwards CULLMODE is CCW and unlocked, the
// clip planes are off, SRCBLEND is ZERO and DESTBLEND ONE with blending off,
// and the environment stays bound on stage 0.
#include "effects/Effect.h"
#include "foundation/Matrix.h"
#include "foundation/Quaternion.h"
#include "foundation/RefPtr.h"
#include "rendering/CubeTexture.h"
#include "scene/Mesh.h"

class Effect33 : public Effect {
 public:
  explicit Effect33(Renderer* renderer);

  void init();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  // The sphere's centre in box coordinates (before the box's rotation).
  Vector getSphereCentre() const { return spherePlacement.getPosition(); }
  const Matrix& getBoxRotation() const { return boxRotation; }
  // The radius of the ring on a face at `distance` (in sphere radii) from
  // the sphere's centre; no ring is drawn from one radius on.
  float ringRadius(float distance) const;
  static float faceDistance(float face, float centre, float radius);

 private:
  void buildSphere();
  void buildBox();
  void buildRingCylinder();
  // The plane through three points of box coordinates, turned with the box.
  Quaternion boxPlane(const Vector& p1, const Vector& p2, const Vector& p3) const;
  void setBoxPlane(int index, const Vector& p1, const Vector& p2, const Vector& p3);
  void drawSphereClipped();
  void drawCore();
  void drawRings();
  // One ring on each face of an axis the sphere crosses: the ring cylinder
  // scaled to the ring radius, turned onto the axis and moved to the face.
  void drawRingsOnAxis(int axis, const Matrix& turnOntoAxis);

  RefPtr<Mesh> sphere;
  RefPtr<Mesh> box;
  RefPtr<Mesh> ringCylinder;
  RefPtr<CubeTexture> environment;
  int sphereColumns = 40;
  int sphereRows = 40;
  float sphereRadius = 50.0f;
  float boxHalfX = 50.0f;
  float boxHalfY = 50.0f;
  float boxHalfZ = 50.0f;
  int ringSegments = 40;
  float ringHalfHeight = 1.0f;
  Matrix spherePlacement;
  Matrix boxRotation;
};
