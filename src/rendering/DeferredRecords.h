#pragma once
// The records of the deferred drawing queues: one batch per queued draw (its
// saved state and vertex buffer), single triangles for depth sorting, whole
// draws kept unsorted, runs of sorted triangles from one batch, and the
// saved state of a draw.
#include "foundation/Matrix.h"
#include "foundation/Object.h"
#include "foundation/RefPtr.h"
#include "rendering/BaseTexture.h"
#include "rendering/IndexBuffer.h"
#include "rendering/RenderStateIds.h"
#include "rendering/VertexBuffer.h"

class DeferredBatch : public Object {
 public:
  int stateIndex = -1;
  RefPtr<VertexBuffer> vertexBuffer;
};

class DeferredTriangle : public Object {
 public:
  int batch = 0;
  int index0 = 0;
  int index1 = 0;
  int index2 = 0;
  float depth = 0.0f;
};

class DeferredDrawCall : public Object {
 public:
  int batch = 0;
  RefPtr<IndexBuffer> indexBuffer;
  int firstTriangle = 0;
  int triangleCount = 0;
};

class VertexGroup : public Object {
 public:
  int firstTriangle = 0;
  int triangleCount = 0;
  int batch = 0;
};

class StateSnapshot : public Object {
 public:
  Matrix world;
  Matrix camera;
  RefPtr<BaseTexture> textures[kTextureStageCount];
  int renderStates[RenderStateId::count] = {};
  int stageStates[kTextureStageCount][TextureStateId::count] = {};
};
