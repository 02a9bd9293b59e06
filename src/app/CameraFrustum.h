#pragma once
// The two perspective frustums the modes see their content through; both
// keep the screen's aspect and open alike (0.6 to either side at distance 1).
//
// The application sets the standard one before a part's create: it fits the
// object viewer and the scripted scene, whose cameras sit on the object's
// bounds and whose fogs end within 7 units. The demo part, the particle
// viewer and the effect test part place their content 100 to 3000 units away
// and draw a sky box whose corners lie 5500 from the camera; they set the far
// one in their create (the same opening scaled by 1000, which also keeps a
// 16-bit depth buffer usable), and keep their content at least 1 unit from
// their cameras.
#include "foundation/Frustum.h"

class Renderer;

class CameraFrustum {
 public:
  // Near 0.001, far 7.
  static Frustum standard();
  // Near 1, far 7000.
  static Frustum farScene();
  // Sets farScene on the renderer: what the parts of far content call in
  // their create.
  static void useFarScene(Renderer* renderer);
};
