#pragma once
// MeshTexture: one texture slot of a display material. Markers in the
// material's texture name choose the kind: "!envi-" / "!envi2-" a cube map
// (camera or world space), "!senvi-" / "!senvi2-" a sphere map, "notexture"
// none; any other name is a plain texture.
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "rendering/BaseTexture.h"

class Renderer;

class MeshTexture : public Object {
 public:
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kPlain = 1;
  static constexpr int32_t kCube = 2;
  static constexpr int32_t kSphereMap = 3;

  // `name` is taken lower-cased.
  explicit MeshTexture(const String& name);

  void bind(Renderer* renderer, int stage);

  int32_t getKind() const { return kind; }
  bool isWorldSpace() const { return worldSpace; }
  // The texture name without its marker.
  const String& getTextureName() const { return textureName; }
  BaseTexture* getTexture() const { return texture.get(); }

 private:
  RefPtr<BaseTexture> texture;
  String textureName;
  bool worldSpace = false;
  int32_t kind = kNone;
};
