#pragma once
// The five circling camera paths that several demo scenes share (each at its
// own speed); the scene places its camera at the eye, looking at the origin
// (DemoScene::lookAtCentre).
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
};
