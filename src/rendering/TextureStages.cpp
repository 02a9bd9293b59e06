#include "rendering/TextureStages.h"

#include "foundation/Vector.h"
#include "rendering/Renderer.h"

Matrix sphereMapMatrix() {
  return Matrix(0.5f, 0.0f, 0.0f, 0.0f,   //
                0.0f, -0.5f, 0.0f, 0.0f,  //
                0.0f, 0.0f, 1.0f, 0.0f,   //
                0.5f, 0.5f, 0.0f, 1.0f);
}

Matrix coordinateBase(Renderer* renderer, bool worldSpace) {
  Matrix base;
  if (worldSpace) {
    base = renderer->getCameraMatrix();
    base.setPosition(0.0f, 0.0f, 0.0f);
  }
  return base;
}

void setSphereMapping(Renderer* renderer, int stageIndex, const Matrix& transform) {
  renderer->setTextureState(stageIndex, stage::transformFlags, stage::twoCoordinates);
  renderer->setTextureState(stageIndex, stage::texCoordIndex, stage::cameraSpaceNormal);
  renderer->setTextureTransform(transform, stageIndex);
}

void setReflectionMapping(Renderer* renderer, int stageIndex) {
  renderer->setTextureState(stageIndex, stage::texCoordIndex, stage::cameraSpaceReflection);
  renderer->setTextureState(stageIndex, stage::transformFlags, stage::threeCoordinates);
}

void clearCoordinateGeneration(Renderer* renderer, int stageIndex) {
  renderer->setTextureState(stageIndex, stage::texCoordIndex, stage::passThrough);
  renderer->setTextureState(stageIndex, stage::transformFlags, stage::transformDisabled);
  renderer->setTextureTransform(Matrix(), stageIndex);
}
