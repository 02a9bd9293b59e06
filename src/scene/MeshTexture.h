#pragma once
// MeshTexture: one texture slot of a display material. Markers in the
// material's texture name choose the kind: "!envi-" / "!envi2-" a cube map
// (camera or world space), "!senvi-" / "!senvi2-" a sphere map, "notexture"
// none; any other name is a plain texture.
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "rendering/CubeTexture.h"
#include "rendering/SphereMapTexture.h"
#include "rendering/Texture.h"

class Renderer;

class MeshTexture : public Object {
 public:
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kPlain = 1;
  static constexpr int32_t kCube = 2;
  static constexpr int32_t kSphereMap = 3;

  // Markers are found in `name` in any mix of cases; the texture comes from
  // the texture manager, which compares names lower-cased.
  explicit MeshTexture(const String& name);

  void bind(Renderer* renderer, int stage);

  int32_t getKind() const { return kind; }
  bool isWorldSpace() const { return worldSpace; }
  // The texture name without its marker, as the material writes it.
  const String& getTextureName() const { return textureName; }
  Texture* getTexture() const { return texture.get(); }
  CubeTexture* getCubeTexture() const { return cubeTexture.get(); }
  SphereMapTexture* getSphereMapTexture() const { return sphereMapTexture.get(); }

 private:
  RefPtr<Texture> texture;
  RefPtr<CubeTexture> cubeTexture;
  RefPtr<SphereMapTexture> sphereMapTexture;
  String textureName;
  bool worldSpace = false;
  int32_t kind = kNone;
};
