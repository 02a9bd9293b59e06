#pragma once
// The quad the full-screen drawers draw: one material, one texture channel
// (or as many as asked, each with the same faces and window), four corners at z 0 (top left, top right, bottom right, bottom left), two
// triangles (0, 1, 2) and (2, 3, 0) on one colour, texture coordinates
// (0, 0) at the top left to (1, 1) at the bottom right. Its corners at +-0.5
// fill the screen under the full-screen view (FullScreenDrawing).
//
// The display is dynamic: drawers change corners, colour or texture window
// and call update, which rewrites the four vertices in place.
#include "foundation/Color.h"
#include "foundation/RefPtr.h"
#include "scene/Mesh.h"

class Renderer;

class ScreenQuad {
 public:
  // The quad filling the screen, white, with its display on the renderer.
  static RefPtr<Mesh> create(Renderer* renderer, int textureChannels = 1);

  static void setCorners(Mesh& quad, float left, float top, float right, float bottom);
  // Texture coordinates of the top left and bottom right corners.
  static void setTextureWindow(Mesh& quad, float left, float top, float right, float bottom, int channel = 0);
  static void setColor(Mesh& quad, const Color& color);
  // Writes corners, colour and texture window into the display.
  static void update(Mesh& quad);
};
