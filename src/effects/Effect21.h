#pragma once
// Effect21: a glowing floor and ceiling of circles scrolling past the
// viewer. One tile of 10 x 10 cells, 800 x 800 units, is dented by three
// circular sources wandering on Lissajous paths, textured with "kreis" and
// drawn additively 225 times in a 15 x 15 layout, each time twice (as is and
// turned upside down); the layout slides along z at 600 units a second.
// The tile is brightest (0.25 of the texture) away from the sources and dark
// in the funnels under them.
//
// Draws in the main passes (1 and 16) only; the tile is reshaped once per
// update, at the next main drawing.
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

// A wave source: its centre on the tile's plane (y runs along world z), its
// radius, amplitude and phase. Every ripple step rewrites all five.
class RippleSource : public Object {
 public:
  float x = 0.0f;
  float y = 0.0f;
  float radius = 0.0f;
  float amplitude = 0.0f;
  float phase = 0.0f;
};

class Effect21 : public Effect {
 public:
  explicit Effect21(Renderer* effectRenderer);

  void init();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  // One ripple step: the sources move for the current time, then the tile
  // is reshaped under them.
  void updateRipples();
  // Moves the sources to where they are at the current time.
  void moveSources();
  // Reshapes, recolours and re-maps the tile under the sources as they are.
  void shapeTile();

  RippleSource& getSource(int q) { return sources[q]; }
  Mesh* getMesh() const { return mesh.get(); }
  // Where the layout stands along z at the current time (0 to 800).
  float scrollOffset() const;

  static constexpr int kSources = 3;
  static constexpr int kTilesPerSide = 15;
  static constexpr float kScrollSpeed = 600.0f;

 private:
  RefPtr<Mesh> mesh;
  RefPtr<Texture> texture;
  int columns = 10;
  int rows = 10;
  float halfSizeX = 400.0f;
  float halfSizeZ = 400.0f;
  bool displayDirty = false;
  Array<RippleSource> sources;
};
