#pragma once
// Effect29: 2000 glowing blue particles pinned to an invisible parametric
// surface that folds and waves through a cube of +-800 units. Each particle
// sits at a fixed random point of a random cell of a 30 x 30 grid over the
// surface, so as the surface moves the particles trace its shape. The
// surface is evaluated at its 961 grid points and every particle rewritten
// at each drawing, in passes 1 and 16; the quads are drawn at once,
// unsorted.
#include "effects/Effect.h"
#include "effects/Particles.h"
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"

// One grid cell: a and b on grid row i, d and c on row i + 1.
struct WaveSurfaceQuad {
  int a, b, c, d;
};

// A particle's place: the cell, and where in it (0 to 1 along the row, and
// from row i + 1 at 0 to row i at 1).
struct WaveSurfaceAnchor {
  int quad;
  float u, v;
};

class WaveSurface : public Object {
 public:
  Array<WaveSurfaceQuad> quads;
  Array<Vector> vertices;
  Array<WaveSurfaceAnchor> anchors;
};

class Effect29 : public Effect {
 public:
  explicit Effect29(Renderer* effectRenderer) : Effect(effectRenderer) {}

  void init();
  void waveSurface();
  void placeParticles();

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override { advance(dt); }

  WaveSurface* getSurface() { return surface.get(); }
  Particles* getParticles() { return particles.get(); }

 private:
  int columns = 30;
  int rows = 30;
  int particleCount = 2000;
  float sizeX = 800.0f;
  float sizeY = 800.0f;
  float sizeZ = 800.0f;
  RefPtr<WaveSurface> surface;
  RefPtr<Particles> particles;
};
