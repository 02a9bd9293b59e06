#include "rendering/SphereMapTexture.h"

#include "rendering/Renderer.h"
#include "rendering/TextureStages.h"

void SphereMapTexture::bind(int stageIndex) {
  renderer->setTextureState(stageIndex, stage::transformFlags, stage::twoCoordinates);
  renderer->setTextureState(stageIndex, stage::texCoordIndex, stage::cameraSpaceNormal);
}

void SphereMapTexture::unbind(int stageIndex) { clearCoordinateGeneration(renderer, stageIndex); }

void SphereMapTexture::applyStates(int stageIndex) {
  const Matrix transform = coordinateBase(renderer, worldSpace) * textureMatrix * sphereMapMatrix();
  renderer->setTextureTransform(transform, stageIndex);
}
