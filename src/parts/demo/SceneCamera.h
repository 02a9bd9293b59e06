#pragma once
// Camera placement shared by the demo scenes: every scene camera sits at an
// eye position and looks at the origin with y up. Several scenes circle the
// origin on the same five paths (at their own speeds), given here once.
class Renderer;
class Vector;

class SceneCamera {
 public:
  static constexpr int kCirclingPaths = 5;

  // The eye on circling path `path` (0 to 4) at path time u:
  //   0: (-1000 S(1.5u),  200 S(u), -1000 C(1.5u))
  //   1: (-1500 S(1.5u),  200 S(u), -1000 C(1.5u))
  //   2: (-400 S(-1.5u), -1000,     -1000 C(1.5u))
  //   3: (-1500 S(-1.5u), -200 S(u), -1000 C(1.5u))
  //   4: (-1500 S(1.5u), -200 S(u), -1500 C(1.5u))
  static Vector circlingEye(int path, float u);

  // The camera at `eye`, looking at the origin, y up.
  static void lookAtOrigin(Renderer* renderer, const Vector& eye);
};
