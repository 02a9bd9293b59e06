#pragma once
// StencilShadow: shadows of scene meshes by stencil shadow volumes. Scenes
// queue their casters while they render; once per frame the application
// draws every caster's volume into the stencil buffer and darkens the
// shadowed pixels with one full-screen quad.
#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "scene/Mesh.h"

class Renderer;

class ShadowCaster : public Object {
 public:
  ShadowCaster() = default;
  ShadowCaster(const ShadowCaster& other) = default;
  ShadowCaster& operator=(const ShadowCaster& other) = default;

  RefPtr<Mesh> mesh;
  Matrix world;
  Matrix camera;
  Vector light{0, 0, 0};
  float extrusion = 0.0f;
};

class StencilShadow : public Object {
 public:
  // The volumes of a huge scene's casters are a long step of the frame: it
  // looks at the stop request every castersPerStopLook casters.
  static constexpr int castersPerStopLook = 256;

  explicit StencilShadow(Renderer* owner);
  StencilShadow(const StencilShadow&) = delete;
  StencilShadow& operator=(const StencilShadow&) = delete;

  // Queues `mesh` with the renderer's current object transform 0 and camera.
  void addCaster(const RefPtr<Mesh>& mesh, const Vector& light, float extrusion);
  // Draws the queued volumes and the darkening quad, then empties the queue.
  void render();
  int32_t getShadowTriangleCount() const { return shadowTriangleCount; }
  int32_t getCasterCount() const { return casters.getCount(); }

 private:
  void initMeshes();
  void buildVolume(ShadowCaster& caster);
  void drawVolume();
  void stampCaster(Mesh& mesh, int value);
  void drawDarkeningQuad();

  // How the silhouette of the current caster is pushed away from its light.
  struct Extrusion {
    Matrix worldView;
    Vector lightLocal;
    Vector awayFromLight;
    float length;
  };
  // The index of the first of a mesh vertex's two volume vertices.
  int32_t volumePair(Mesh& mesh, int32_t meshVertex, const Extrusion& e);
  void extrudeEdge(Mesh& mesh, int32_t a, int32_t b, const Extrusion& e);

  Renderer* renderer;
  Array<int32_t> vertexMap;
  RefPtr<Mesh> volume;
  RefPtr<Mesh> quad;
  int32_t markParity = 0;
  bool selfShadow = false;
  int32_t shadowTriangleCount = 0;
  Array<ShadowCaster> casters;
  bool directional = false;
};

// The one shadow object; empty unless the settings switch shadows on.
extern RefPtr<StencilShadow> stencilShadow;
