#pragma once
// The quads the full-screen drawers draw: one mesh of `count` quads on one
// material and one texture channel. Quad k has four corners at z 0 (top
// left, top right, bottom right, bottom left), vertices 4k to 4k + 3, two
// triangles (0, 1, 2) and (2, 3, 0) on its own colour k, and texture
// coordinates (0, 0) at the top left to (1, 1) at the bottom right. Corners
// at +-0.5 fill the screen under the full-screen view (FullScreenDrawing).
//
// The display is dynamic: drawers change corners, colours or texture
// windows and call update, which rewrites the vertices in place. A drawer
// that adds several copies of a picture draws them as quads of one mesh, in
// one draw.
#include "foundation/Color.h"
#include "foundation/RefPtr.h"
#include "scene/Mesh.h"

class Renderer;

class ScreenQuad {
 public:
  // `count` quads filling the screen, white, with their display on the
  // renderer.
  static RefPtr<Mesh> create(Renderer* renderer, int count = 1);

  static void setCorners(Mesh& quads, float left, float top, float right, float bottom, int quad = 0);
  // Texture coordinates of the top left and bottom right corners.
  static void setTextureWindow(Mesh& quads, float left, float top, float right, float bottom, int quad = 0);
  static void setColor(Mesh& quads, const Color& color, int quad = 0);
  // Writes corners, colours and texture windows into the display.
  static void update(Mesh& quads);
};
