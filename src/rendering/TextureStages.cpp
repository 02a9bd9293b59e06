/*
 * Sets up and resets a stage's coordinate generation through the renderer's texture states and
 * texture transform. A stage set up here needs clearCoordinateGeneration before it serves plain
 * vertex coordinates again.
 */
#include "rendering/TextureStages.h"

#include "foundation/Vector.h"
#include "rendering/Renderer.h"

Matrix sphereMapMatrix() {
  // Laid out for row vectors, with the offset in the last row: normal (0, 1) gives u = 0.5, v = 0.
  return Matrix(0.5f, 0.0f, 0.0f, 0.0f,   //
                0.0f, -0.5f, 0.0f, 0.0f,  //
                0.0f, 0.0f, 1.0f, 0.0f,   //
                0.5f, 0.5f, 0.0f, 1.0f);
}

Matrix coordinateBase(Renderer* renderer, bool worldSpace) {
  Matrix base;
  if (worldSpace) {
    base = renderer->getCameraMatrix();
    // Normals and reflections are directions, to be turned but not moved, so the camera's position
    // is dropped.
    base.setPosition(0.0f, 0.0f, 0.0f);
  }
  return base;
}

void setSphereMapping(Renderer* renderer, int stageIndex, const Matrix& transform) {
  renderer->setTextureState(stageIndex, TextureStateId::transformFlags, TextureStateValue::transformCount2);
  renderer->setTextureState(stageIndex, TextureStateId::texCoordIndex, TextureStateValue::coordinatesCameraSpaceNormal);
  renderer->setTextureTransform(transform, stageIndex);
}

// Sets no transform, unlike setSphereMapping: the one on the stage applies to the three
// coordinates, so the caller has to set it.
void setReflectionMapping(Renderer* renderer, int stageIndex) {
  renderer->setTextureState(stageIndex, TextureStateId::texCoordIndex, TextureStateValue::coordinatesCameraSpaceReflection);
  renderer->setTextureState(stageIndex, TextureStateId::transformFlags, TextureStateValue::transformCount3);
}

void clearCoordinateGeneration(Renderer* renderer, int stageIndex) {
  renderer->setTextureState(stageIndex, TextureStateId::texCoordIndex, TextureStateValue::coordinatesPassThrough);
  renderer->setTextureState(stageIndex, TextureStateId::transformFlags, TextureStateValue::transformDisable);
  renderer->setTextureTransform(Matrix(), stageIndex);
}
