/*
 * Keeps the stage table free of stale entries: unbindFromStages undoes states through the virtual
 * unbind, while the destructor only clears pointers, the derived part being gone.
 */
#include "rendering/BaseTexture.h"

BaseTexture* boundTextures[kTextureStageCount] = {};

BaseTexture::~BaseTexture() {
  for (BaseTexture*& bound : boundTextures) {
    if (bound == this) bound = nullptr;
  }
}

void BaseTexture::unbind(int /*stage*/) {}

void BaseTexture::unbindFromStages() {
  for (int stage = 0; stage < kTextureStageCount; ++stage) {
    if (boundTextures[stage] != this) continue;
    unbind(stage);
    boundTextures[stage] = nullptr;
  }
}
