#pragma once
// Effect18: a light-blue lightning bolt. A jagged chain of thin three-sided
// prisms starts at the object origin in a random direction, narrows towards
// its end and now and then forks into thinner side branches (only the main
// bolt forks). The whole bolt is generated anew, with fresh random numbers,
// at every drawing, so it flickers; it is drawn additively and untextured
// in passes 1 and 16.
//
// Every joint ring is turned to face its outgoing segment. Where a segment
// runs parallel to the up vector (0, 1, 0) its ring is framed with the up
// vector (0, 0, 1) instead, and a segment of zero length takes its branch's
// heading, so no ring is ever undefined.
#include "effects/Effect.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "scene/Mesh.h"

class Effect18 : public Effect {
 public:
  explicit Effect18(Renderer* renderer);

  void init();
  void setTransform(const Matrix& m) { objectMatrix = m; }

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override { advance(dt); }

  // A new bolt in the mesh (the drawing does this itself).
  void regenerate();
  Mesh* getMesh() { return mesh.get(); }

  // The frame of a segment from a to b: its z axis along the segment, no
  // translation. `heading` stands in for a segment of zero length.
  static Matrix segmentFrame(const Vector& a, const Vector& b, const Vector& heading);

  static constexpr float kNarrowest = 0.2f;

 private:
  void addBranch(const Vector& start, Vector direction, float startWidth, float scale);
  // Appends the rings at cur and next and the prism between them; returns
  // the first vertex of the ring at next.
  int addFirstSegment(const Vector& cur, const Vector& next, float width, const Vector& heading);
  // Turns the branch's last ring (first vertex `lastRing`) to this segment,
  // appends the ring at next and the prism; returns the new ring's first
  // vertex.
  int addSegment(int lastRing, const Vector& cur, const Vector& next, float width, const Vector& heading);
  void writeRing(int first, const Vector& at, const Matrix& frame, float width);
  // The direction turned by random angles up to `limit` about x, y and z.
  static Vector turnedAtRandom(const Vector& direction, const Vector& limit);

  RefPtr<Mesh> mesh;
  int sides = 3;
  float segmentLength = 40.0f;
  int segmentCount = 20;
  float startWidth = 2.0f / 3.0f;
  Vector jitter{0.4f, 0.4f, 0.4f};
  Vector fork{0.25f, 0.25f, 0.25f};
  Matrix objectMatrix;
};
