#include "scene/MeshTexture.h"

#include "rendering/Renderer.h"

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

MeshTexture::MeshTexture(const String& name) {
  String lower = name.toLower();
  for (const Marker& marker : kMarkers) {
    if (lower.find(marker.text) < 0) continue;
    lower.replace(marker.text, "");
    textureName = lower;
    kind = marker.kind;
    worldSpace = marker.worldSpace;
    return;
  }
  textureName = lower;
  kind = lower == "notexture" ? kNone : kPlain;
}

void MeshTexture::bind(Renderer* renderer, int stage) {
  renderer->setTexture(stage, kind == kNone ? nullptr : texture.get());
}
