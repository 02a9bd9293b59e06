#pragma once
// SkyBox: a large textured cube drawn around the camera as the background
// of a scene. In the main passes it clears the target and the depth buffer
// first, so it comes before anything else drawn in such a pass.
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "rendering/Renderable.h"
#include "scene/Mesh.h"

class Renderer;

class SkyBox : public AnimatedRenderable {
 public:
  explicit SkyBox(Renderer* owner) : renderer(owner) {}

  // Builds the cube with `textureName` on all six sides (name markers apply).
  void init(const String& textureName);
  void render(Renderable* requester, int passFlags) override;
  void update(double seconds) override;

  Mesh* getMesh() const { return mesh.get(); }
  float getScale() const { return scale; }

 private:
  RefPtr<Mesh> mesh;
  Renderer* renderer;
  float scale = 0.0f;
};
