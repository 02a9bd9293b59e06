#pragma once
// Full-screen drawing, shared by the filters, the screen-space effects and
// the demo part's overlay layers: world matrix 0 becomes the camera's
// placement (so the view transform cancels out) and, for the draw, the
// frustum becomes the orthographic (-1, -1, 1, 1, near 1, far 1000) without
// aspect keeping, under which geometry with corners at +-0.5 and camera-space
// depth from 0 to 50 fills the target. The kept frustum is put back when the
// object goes out of scope.
//
//   { FullScreenDrawing view(renderer); ... draw ... }
#include "foundation/Frustum.h"

class BaseTexture;
class Mesh;
class Renderer;

class FullScreenDrawing {
 public:
  explicit FullScreenDrawing(Renderer* renderer);
  ~FullScreenDrawing();
  FullScreenDrawing(const FullScreenDrawing&) = delete;
  FullScreenDrawing& operator=(const FullScreenDrawing&) = delete;

  static Frustum orthographicFrustum();
  // A full-screen picture added onto the frame (the swimming picture, the
  // mask fade-in): `mesh` under the full-screen view, blended additively
  // (BlendedDrawing), with `picture` wrapping on stage 0; its display is
  // written again first when `displayDirty`, which is then cleared. The
  // depth test is left at less-or-equal.
  static void drawAdded(Renderer* renderer, Mesh& mesh, BaseTexture* picture, bool& displayDirty);

 private:
  Renderer* renderer;
  Frustum kept;
};
