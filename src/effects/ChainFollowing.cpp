/*
 * Re-lays a chain in one front-to-back pass, so a moved point carries the later ones with it.
 */
#include "effects/ChainFollowing.h"

#include "foundation/Vector.h"

void ChainFollowing::pull(Vector* points, int count, float linkLength, float followFactor) {
  if (count < 3) return;
  Vector direction = points[1] - points[0];
  direction.normalize();
  for (int k = 2; k < count; ++k) {
    Vector previous = direction;
    Vector segment = points[k] - points[k - 1];
    segment.normalize();
    Vector turn = segment - previous;
    turn.scale(followFactor);
    // The blend of two unit vectors is generally shorter than one, hence the second normalize.
    direction = previous + turn;
    direction.normalize();
    Vector link = direction;
    link.scale(linkLength);
    points[k] = points[k - 1] + link;
  }
}
