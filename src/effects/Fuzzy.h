#pragma once
// Fuzzy: a furry sphere with a motion trail. Every patch of a sphere grid
// is extruded into a tapering tuft (its cross-section morphs from the
// patch's square outline into a circle and shrinks to a point) from an
// inner to an outer radius, and the tufts' vertices blend between
// transforms the object had in the recent past, so the tips lag behind
// when the object moves. It can carry a sky picture, a sky cube map or a
// live cube reflection of the scene. FuzzyTest wanders to random targets
// and feeds the trail. No part creates either; a part would call
// addTransform once per update with the object's placement.
//
// Fuzzy has no active flag: render and update never return early.
#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/CubeRenderTarget.h"
#include "rendering/CubeTexture.h"
#include "rendering/Renderable.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Renderer;

// A ring of 2 x count slots of (time, element), each slot covering
// slotDuration seconds from startTime on. A time more than one ring behind
// the start or two rings ahead (a frame longer than the whole ring: a
// pause, a slow load) refills the ring with that element and restarts it
// there.
template <class Element>
class FuzzTimeTable : public Object {
 public:
  FuzzTimeTable(int count, double slotLength);

  void fill(double t, const Element& e);
  void addE(double t, const Element& e);
  // The element stored nearest to t; slot 0's when t lies outside the ring.
  Element getETrace(double t) const;
  void setStartTime(double t) { startTime = t; }
  int getSlotCount() const { return times.getCount(); }
  double getTime(int slot) const { return times[slot]; }
  double getStartTime() const { return startTime; }

 private:
  int slotOf(double t) const;

  Array<double> times;
  Array<Element> elements;
  double startTime = 0.0;
  double slotDuration = 0.0;
};

class Fuzzy : public AnimatedRenderable {
 public:
  // Bits of create's flags.
  static constexpr int kSkyPicture = 1;
  static constexpr int kSkyCube = 2;
  static constexpr int kLiveReflection = 4;
  static constexpr int kFlatNormals = 8;
  static constexpr int kWeights = 16;
  static constexpr int kColours = 32;
  static constexpr int kIndexedBlending = 64;

  explicit Fuzzy(Renderer* fuzzyRenderer) : renderer(fuzzyRenderer) {}

  // False, building nothing, when radsects is not a multiple of four (the
  // fatal report) or a count is too small to build from (a trace).
  bool create(float innerScale, float outerScale, int timeSlots, float trailLength, int slices, int stacks, int layers,
              int radsects, int createFlags, int bones);
  void addTransform(const Matrix& placement) { trail->addE(time, placement); }
  Matrix getTransformAt(double t) const { return trail->getETrace(t); }

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override { time += dt; }

  Mesh* getMesh() { return mesh.get(); }
  int getFlags() const { return flags; }
  int getBoneCount() const { return boneCount; }
  FuzzTimeTable<Matrix>* getTrail() { return trail.get(); }
  // The square and circle profiles of the tufts.
  static void buildProfiles(int radsects, Array<Vector>& square, Array<Vector>& circle);

 protected:
  void buildVertices(float innerScale, float outerScale, int slices, int stacks, int layers, int radsects);
  void buildTriangles(int slices, int stacks, int layers, int radsects);

  RefPtr<Texture> texture;
  RefPtr<CubeTexture> environment;
  RefPtr<CubeRenderTarget> reflection;
  RefPtr<Mesh> mesh;
  RefPtr<FuzzTimeTable<Matrix>> trail;
  Renderer* renderer;
  double time = 0.0;
  int flags = 0;
  float trailDuration = 0.0f;
  bool trailPending = true;
  int boneCount = 4;
};

class FuzzyTest : public Fuzzy {
 public:
  explicit FuzzyTest(Renderer* fuzzyRenderer);

  void render(Renderable* requester, int passFlags) override { Fuzzy::render(requester, passFlags); }
  void update(double dt) override;

  const Vector& getPosition() const { return position; }

 private:
  Vector position{0, 0, 0};
  Vector velocity{0, 0, 0};
  Vector target{0, 0, 0};
  Vector rotation{0, 0, 0};
  Vector spin{0, 0, 0};
  double timer = 0.0;
};
