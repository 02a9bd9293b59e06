#pragma once
// Effect3: a bushy tree grown from a bracketed L-system (axiom "F", one
// rule for F, depth 4) by a turtle. Every F at every level of the recursion
// draws a thin open three-sided prism 20 units long (1464 of them), the
// turn symbols turn the turtle by random angles of up to 33 degrees about
// all three axes, and each of the 1331 F of the deepest level carries a copy
// of the object "blossom" at its tip. The turn angles are drawn once, by the
// first generation, and cached; every drawing regenerates the tree from the
// cache with a slight sway added, so it moves without changing its shape.
// Everything is drawn unlit with the sphere-mapped picture "tronic2", in
// passes 1 and 16.
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "rendering/SphereMapTexture.h"
#include "scene/Mesh.h"
#include "scene/MeshContainer.h"

// The turtle: its placement (position in the translation row, heading
// along its own y axis) and the length of the next segment.
class TurtleState : public Object {
 public:
  TurtleState() = default;
  TurtleState(const TurtleState& other) : Object(other) { *this = other; }
  TurtleState& operator=(const TurtleState& other) {
    matrix = other.matrix;
    segmentLength = other.segmentLength;
    return *this;
  }

  Matrix matrix;
  float segmentLength = 0.0f;
};

class Effect3 : public Effect {
 public:
  explicit Effect3(Renderer* effectRenderer) : Effect(effectRenderer) {}

  void init();
  void setAxiom(const String& text) { axiom = text; }
  // The production of `symbol`; a symbol without one is only interpreted.
  void addRule(char symbol, const String& production);
  void setDepth(int levels) { depth = levels; }
  // Builds one generation into the mesh: the prisms, and (when asked) a
  // blossom draw at the tip of every F of the deepest level.
  void generate(bool drawBlossoms);

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override { advance(dt); }

  Mesh* getMesh() { return mesh.get(); }
  int getCachedTurnCount() const { return turns.getCount(); }
  const Vector& getCachedTurn(int k) const { return turns[k]; }
  // Turns and blossoms of the last generation.
  int getTurnCounter() const { return turnCounter; }
  int getBlossomCount() const { return blossomPlacements.getCount(); }
  // Where the last generation put its blossoms (the tips of the deepest
  // segments, turned like the turtle).
  const Array<Matrix>& getBlossomPlacements() const { return blossomPlacements; }
  MeshContainer* getBlossom() { return blossom.get(); }

  static constexpr float kSegmentLength = 20.0f;
  static constexpr float kRadius = 3.0f;
  static constexpr float kSway = 0.05f;

 private:
  void expand(char symbol, int level, bool drawBlossoms);
  // True when the symbol drew a segment.
  bool interpret(char symbol);
  void turn();
  void addSegment(const Matrix& m, const Vector& end, float radius);

  Array<String> rules;
  String axiom;
  int depth = 0;
  TurtleState turtle;
  Array<TurtleState> stack;
  Array<Vector> turns;
  int turnCounter = 0;
  Array<Matrix> blossomPlacements;
  int sides = 3;
  RefPtr<Mesh> mesh;
  RefPtr<MeshContainer> blossom;
  RefPtr<SphereMapTexture> texture;
};
