#pragma once
// Particles: the particle system of the particle effects and the particle
// viewer. Each particle is drawn as one camera-facing textured quad; all
// quads live in one mesh whose materials carry the textures and the blend
// modes. The owner moves, colours and sizes the particles itself; the
// system turns them into geometry only when a particle may have changed or
// the view has turned (a camera that only moves needs no rebuild), and draws
// them depth-sorted through the renderer's deferred queue, so they are on
// screen, sorted among themselves and with whatever was queued before them,
// when render returns.
//
// Not a Renderable: the owner calls render from its own render, once per
// pass it draws in. Indices are not checked; callers keep them below the
// counts.
#include "foundation/Array.h"
#include "foundation/Color.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "scene/Mesh.h"

class Renderer;

class Particle : public Object {
 public:
  // Index into the particle mesh's materials.
  int material = 0;
  // The quad's centre, in the coordinates of the world matrix the owner
  // sets before Particles::render.
  Vector position{0, 0, 0};
  Color color{0, 0, 0, 1};
  // Radians about the viewing axis.
  float rotation = 0.0f;
  // Half the side of the quad.
  float size = 0.0f;
};

class Particles : public Object {
 public:
  static constexpr int kParticle3D = 1;
  static constexpr int kCameraFacing = 2;

  explicit Particles(Renderer* renderer);

  void setType(int newType);
  int getType() const { return type; }
  // Appends n default materials; the index of the last one.
  int addMaterials(int n);
  Material& getMaterial(int index);
  // Appends n default particles; the first new one (the first particle
  // when n is 0).
  Particle* addParticles(int n);
  Particle& getParticle(int index);
  void setParticle(int index, const Particle& particle);
  int addParticle(const Particle& particle);
  void clear();
  int getCount() const { return particles.getCount(); }
  // The next build makes a new display even when the count is unchanged.
  void invalidateDisplay() { lastCount = 0; }

  // buildDisplayList, then draw.
  void render();
  void buildDisplayList();
  void draw();

  Mesh* getMesh() const { return mesh.get(); }
  // Rebuilds of the quads, and how many of them made a new display.
  int getBuildCount() const { return buildCount; }
  int getDisplayCreationCount() const { return displayCreationCount; }

 private:
  void markDirty() { dirty = true; }
  void clearGeometry();
  // Sizes the mesh for the particle count and writes the fixed parts of
  // every quad (corner coordinates, faces, triangle indices).
  void layOutQuads(int count);
  // Corners, colour and material of quad i; false when the material moved.
  bool writeQuad(int i, const Particle& particle, const Matrix& facing);
  void rebuild(const Matrix& facing);

  RefPtr<Mesh> mesh;
  Array<Particle> particles;
  int type = kCameraFacing;
  bool dirty = true;
  Renderer* renderer;
  int lastCount = 0;
  // The camera of the last build with its translation cleared.
  Matrix lastCamera;
  // Whether the mesh holds a display worth drawing.
  bool displayed = false;
  int buildCount = 0;
  int displayCreationCount = 0;
};
