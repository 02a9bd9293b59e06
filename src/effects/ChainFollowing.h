#pragma once
// The chain-following rule of the strands and the cloth: each point of a
// chain is pulled to one link length from the point before it, along a
// direction that turns from the previous link's direction towards where the
// point already lies by the follow factor (0 keeps the previous link's
// direction, 1 points straight at the point).
//
// The first link's direction is normalize(points[1] - points[0]) (two equal
// points give (0, 1, 0)); points 0 and 1 are left where they are and points
// 2 onwards are moved in order, each against its predecessor as already
// moved in this pass.
class Vector;

class ChainFollowing {
 public:
  static void pull(Vector* points, int count, float linkLength, float followFactor);
};
