#pragma once
// Effect28: two textured boxes slide towards each other at one unit per
// update until they meet; from then on a box that finds a corner of the
// other inside itself steps back once per such corner, so the two stay
// pressed together. The motion counts updates, not seconds. Drawn unlit in
// passes 1 and 16.
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "scene/Mesh.h"

class Effect28;

// One box: a mesh in the box layout with a placement, a velocity and a
// corner-in-box test against the other boxes of its owner.
class MovingBox : public Object {
 public:
  explicit MovingBox(Effect28* boxOwner) : owner(boxOwner) {}

  void build(const String& textureName, const Vector& halfSize, const Matrix& placement, const Vector& velocity);
  void render();
  // One update's move, then the collision with every other box.
  void move();
  // Steps back by the velocity once for every corner of `other` inside
  // this box (faces included).
  void collide(MovingBox& other);

  Vector getPosition() const { return placement.getPosition(); }
  const Vector& getHalfSize() const { return halfSize; }
  void setPlacement(const Matrix& m);
  const Matrix& getPlacement() const { return placement; }
  void setVelocity(const Vector& v) { velocity = v; }

 private:
  bool contains(const Vector& p) const;

  Matrix placement;
  Matrix inversePlacement;
  Vector velocity{0, 0, 0};
  Vector acceleration{0, 0, 0};
  Vector halfSize{0, 0, 0};
  RefPtr<Mesh> mesh;
  Effect28* owner;
};

class Effect28 : public Effect {
 public:
  explicit Effect28(Renderer* effectRenderer) : Effect(effectRenderer) {}

  void init();
  // A new box owned by this effect, appended to its boxes.
  MovingBox* createBox();

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  int getBoxCount() const { return boxes.getCount(); }
  MovingBox& getBox(int i) { return *boxes[i]; }
  Renderer* getRenderer() const { return renderer; }

 private:
  Array<RefPtr<MovingBox>> boxes;
};
