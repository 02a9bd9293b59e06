#include "rendering/BaseTexture.h"

BaseTexture* boundTextures[kTextureStageCount] = {};

BaseTexture::~BaseTexture() {
  for (BaseTexture*& bound : boundTextures) {
    if (bound == this) bound = nullptr;
  }
}

void BaseTexture::unbind(int /*stage*/) {}
