#pragma once
// DisplayMaterial: the drawing form of a mesh Material, one per display part.
// A mesh's draw callback may change it before the part is drawn.
#include "foundation/Array.h"
#include "foundation/Color.h"
#include "foundation/RefPtr.h"
#include "scene/MeshElements.h"
#include "scene/MeshTexture.h"

class DisplayMaterial : public Object {
 public:
  DisplayMaterial() = default;
  // Copies the drawing fields of `material`; texture names become textures.
  explicit DisplayMaterial(const Material& material);

  Array<RefPtr<MeshTexture>> textures;
  Color diffuse{0, 0, 0, 1};
  Color ambient{0, 0, 0, 1};
  Color specular{0, 0, 0, 1};
  Color emissive{0, 0, 0, 1};
  float power = 0.0f;
  bool lit = false;
  bool unbindTexture = false;
  int32_t srcBlend = 1;
  int32_t destBlend = 0;
  int32_t blendOperation = 0;
  bool twoSided = true;
};
