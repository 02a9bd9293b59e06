#include "scene/MeshTexture.h"

#include <cstring>

#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {

struct Marker {
  const char* text;
  int32_t kind;
  bool worldSpace;
};

// Tried in this order; a marker is found anywhere in the name.
const Marker kMarkers[] = {
    {"!envi-", MeshTexture::kCube, false},
    {"!envi2-", MeshTexture::kCube, true},
    {"!senvi-", MeshTexture::kSphereMap, false},
    {"!senvi2-", MeshTexture::kSphereMap, true},
};

}  // namespace

// The name is handed on as the material wrote it: the texture manager
// lowers it once, for its cache key. Markers are found in any mix of cases.
MeshTexture::MeshTexture(const String& name) {
  const String lower = name.toLower();
  for (const Marker& marker : kMarkers) {
    const int at = lower.find(marker.text);
    if (at < 0) continue;
    textureName = name;
    textureName.erase(at, static_cast<int>(std::strlen(marker.text)));
    kind = marker.kind;
    worldSpace = marker.worldSpace;
    if (kind == kCube) {
      cubeTexture = rmTexture.getCubeTexture(textureName);
    } else {
      sphereMapTexture = rmTexture.getSphereMapTexture(textureName);
    }
    return;
  }
  textureName = name;
  kind = lower == "notexture" ? kNone : kPlain;
  if (kind == kPlain) texture = rmTexture.getTexture(textureName);
}

// World-space textures bind with world-space reflection coordinates; the
// flag is cleared again so other users of the texture bind in camera space.
template <class T>
void bindInSpace(Renderer* renderer, int stage, T* texture, bool worldSpace) {
  if (texture == nullptr) {
    renderer->setTexture(stage, nullptr);
    return;
  }
  if (worldSpace) texture->setWorldSpace(true);
  renderer->setTexture(stage, texture);
  if (worldSpace) texture->setWorldSpace(false);
}

void MeshTexture::bind(Renderer* renderer, int stage) {
  switch (kind) {
    case kPlain:
      renderer->setTexture(stage, texture.get());
      break;
    case kCube:
      bindInSpace(renderer, stage, cubeTexture.get(), worldSpace);
      break;
    case kSphereMap:
      bindInSpace(renderer, stage, sphereMapTexture.get(), worldSpace);
      break;
    default:
      renderer->setTexture(stage, nullptr);
  }
}
