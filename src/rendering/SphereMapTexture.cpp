/*
 * Makes a stage look up its texture by generated camera-space normals: bind selects them with two
 * coordinates, applyStates hands over the transform that turns them into texture positions, and
 * unbind clears the generation.
 */
#include "rendering/SphereMapTexture.h"

#include "rendering/Renderer.h"
#include "rendering/TextureStages.h"

void SphereMapTexture::bind(int stageIndex) {
  renderer->setTextureState(stageIndex, TextureStateId::transformFlags, TextureStateValue::transformCount2);
  renderer->setTextureState(stageIndex, TextureStateId::texCoordIndex, TextureStateValue::coordinatesCameraSpaceNormal);
}

void SphereMapTexture::unbind(int stageIndex) { clearCoordinateGeneration(renderer, stageIndex); }

void SphereMapTexture::applyStates(int stageIndex) {
  const Matrix transform = coordinateBase(renderer, worldSpace) * textureMatrix * sphereMapMatrix();
  renderer->setTextureTransform(transform, stageIndex);
}
