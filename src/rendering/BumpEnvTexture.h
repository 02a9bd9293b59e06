#pragma once
// BumpEnvTexture: a height picture turned into a du/dv map that offsets the
// coordinates of the environment texture on the next stage. Devices without
// bump-environment mapping get the map lit once from straight above,
// modulated onto what is below.
#include "rendering/Texture.h"

class BumpEnvTexture : public Texture {
 public:
  explicit BumpEnvTexture(Renderer* owner) : Texture(owner) {}

  // V16U16 with bump-environment mapping, else X8R8G8B8.
  void create(int width, int height, bool mipmapped);
  // Element 0-3 is 00, 01, 10, 11; the texture is unbound so that the next
  // bind uses it.
  void setBumpMatrix(int element, float value);
  void setSphereMapped(bool on) { sphereMapped = on; }
  bool isBumpSupported() const { return bumpSupported; }
  // Turns every level's heights into du/dv, then uploads.
  void finalize();
  void buildDuDvMap(int level);

  // The bump map on `stage`, the environment on stage + 1 modulated in.
  static void setupStages(Renderer* renderer, int stage, BaseTexture* bumpTexture,
                          BaseTexture* environmentTexture);

  void bind(int stage) override;
  void unbind(int stage) override;
  void applyStates(int stage) override;

 private:
  void applyBumpMatrix(int stage);

  bool bumpSupported = false;
  int32_t savedColorOp = 0;
  int32_t savedColorArg1 = 0;
  int32_t savedColorArg2 = 0;
  float bumpMatrix[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  bool sphereMapped = false;
};
