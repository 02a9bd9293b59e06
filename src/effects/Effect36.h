#pragma once
// Effect36: a named scene object with a glowing line strand trailing behind
// every vertex of its meshes. Each strand is a chain of 16 points rooted at
// its vertex in world space; when the object moves, the chains are pulled
// along behind their roots, link by link, fading from orange at the root to
// black at the tip, blended additively (source one, destination inverse
// source colour) over the frame.
//
// The object is drawn in the main passes and in every pass with the glow
// bit; the strands only in passes 1 and 16, and they step once per pass 1,
// that is once per drawn frame.
#include "effects/Effect.h"
#include "effects/LineStrands.h"
#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/String.h"
#include "scene/MeshContainer.h"

// The strands of one mesh node: one per vertex of the node's mesh.
class StrandSet : public LineStrands {
 public:
  static constexpr float kFollowFactor = 0.95f;
  static constexpr float kSegmentLength = 25.0f;

  StrandSet(Renderer* owner, const RefPtr<OneMesh>& strandNode, int segments);

  void render(Renderable* requester, int passFlags);
  // One step: the roots move to the node's vertices under the node's world
  // matrix times the owner's transform, and the chains follow.
  void update(const Matrix& ownerTransform);

 private:
  RefPtr<OneMesh> node;
};

class Effect36 : public Effect {
 public:
  static constexpr int kSegments = 15;

  explicit Effect36(Renderer* renderer);

  // The object, and a strand set for every mesh node whose mesh has
  // triangles.
  void init(const String& objectName);
  void setTransform(const Matrix& m) { objectMatrix = m; }

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override { advance(dt); }

  int getStrandSetCount() const { return strandSets.getCount(); }
  StrandSet* getStrandSet(int i) { return strandSets[i].get(); }

 private:
  Array<RefPtr<StrandSet>> strandSets;
  Matrix objectMatrix;
  RefPtr<MeshContainer> scene;
};
