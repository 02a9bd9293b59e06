// Drawing and the deferred queues. While alpha blending is on and the
// deferred mode asks for it, a triangle draw saves its whole state and
// queues its triangles with a view-space depth key (mode 1) or queues the
// whole draw (mode 2). drawDeferred sorts every queued triangle into 4096
// depth buckets and draws them back to front through one temporary index
// buffer (kept and grown from one call to the next), restoring the source
// draw's state wherever the source changes.
#include <cmath>
#include <cstring>

#include "foundation/Diagnostics.h"
#include "rendering/DepthBucketSort.h"
#include "rendering/Renderer.h"

namespace {
// Turns draw requests into device calls, either at once or later in depth order. Each draw first
// brings the device up to date with the pending states; a blended triangle draw may then be parked
// as a batch, which ties a state snapshot index to its vertex buffer. The queues refer to batches
// by index, so batches, snapshots and queue entries must live until drawDeferred has replayed them
// and clearDeferred drops them together. Snapshots move between numbered slots and a free pool,
// and replaying one goes through the same setters and apply calls as an ordinary draw.
constexpr int kOpaqueBlack = static_cast<int>(0xFF000000u);

// The third column of the world-view matrix: z_view = x m02 + y m12 + z m22 + m32.
float viewDepth(const Matrix& worldView, const float* position) {
  // With matrix element 10 at 1, elements 2 and 6 at 0 and element 14 at -5, a point at z 8 gets
  // depth 3.
  const float* m = worldView.m;
  return position[0] * m[2] + position[1] * m[6] + position[2] * m[10] + m[14];
}

// Prefers the plain position and falls back to the transformed one. The result can still be
// negative, which queueTriangles checks before it reads any vertex.
int positionOffsetOf(VertexFormat* format) {
  if (format->getPositionOffset() >= 0) return format->getPositionOffset();
  return format->getTransformedPositionOffset();
}
}  // namespace

void Renderer::drawIndexedTriangles(const RefPtr<VertexBuffer>& vb, const RefPtr<IndexBuffer>& ib,
                                    int firstTriangle, int triangleCount) {
  // With one/one blending the fragment is added to the target, so a coloured fog would brighten
  // the picture with distance; black fog lets it fade to nothing instead. The caller's colour is
  // put back at the end, after saveState has copied the black one into the snapshot of a queued
  // draw.
  int fogColor = getRenderState(RenderStateId::fogColor);
  if (getRenderState(RenderStateId::alphaBlend) == RenderStateValue::on &&
      getRenderState(RenderStateId::sourceBlend) == RenderStateValue::blendOne &&
      getRenderState(RenderStateId::destinationBlend) == RenderStateValue::blendOne) {
    setRenderState(RenderStateId::fogColor, kOpaqueBlack);
  }
  applyRenderStates();
  applyTextureStageStates();
  // A count of -1 means everything from firstTriangle on: 300 indices and firstTriangle 40 give
  // 100 - 40 = 60 triangles.
  if (triangleCount == -1) triangleCount = ib->getIndexCount() / 3 - firstTriangle;
  if (triangleCount > caps.maxPrimitiveCount) {
    fatalError("Renderer::drawIndexedTriangles - triangleCount is bigger than allowed");
  }
  // Queued triangles are counted here, when they are submitted; the deferred drawing does not
  // count them again.
  frameTriangleCount += triangleCount;

  if (getRenderState(RenderStateId::alphaBlend) != RenderStateValue::on || deferredMode == 0) {
    vb->setActive(0);
    ib->setActive();
    if (FAILED(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vb->getVertexCount()),
                                            static_cast<UINT>(firstTriangle * 3),
                                            static_cast<UINT>(triangleCount)))) {
      fatalError("Renderer::drawIndexedVertexBuffer - failed");
    }
  } else if (triangleCount > 0) {
    // One snapshot serves the whole draw, and every triangle or draw call queued from it carries
    // the batch index b to find its state and vertex buffer again.
    DeferredBatch batch;
    batch.stateIndex = saveState();
    batch.vertexBuffer = vb;
    int b = batches.add(batch);
    if (deferredMode == 1) {
      queueTriangles(vb, ib, firstTriangle, triangleCount, b);
    } else if (deferredMode == 2) {
      DeferredDrawCall call;
      call.batch = b;
      call.indexBuffer = ib;
      call.firstTriangle = firstTriangle;
      call.triangleCount = triangleCount;
      drawCalls.add(call);
    }
  }
  setRenderState(RenderStateId::fogColor, fogColor);
}

void Renderer::queueTriangles(const RefPtr<VertexBuffer>& vb, const RefPtr<IndexBuffer>& ib, int firstTriangle,
                              int triangleCount, int batch) {
  // The view matrix is the inverse of the camera matrix. Only world matrix 0 enters the depth, so
  // the keys follow that single transform.
  Matrix view = cameraMatrix;
  view.invert();
  Matrix worldView = worldMatrices[0] * view;
  // The indices are read as they are stored (unsigned 16-bit), without an
  // int copy of the whole range, and only read: the device keeps its copy.
  const uint16_t* indices = ib->lockForReading(firstTriangle * 3, triangleCount * 3);
  const BYTE* vertices = static_cast<const BYTE*>(vb->lock(0, -1, true));
  VertexFormat* format = vb->getVertexFormat();
  int stride = format->getStride();
  int offset = positionOffsetOf(format);
  int vertexCount = vb->getVertexCount();
  // A missing index or vertex pointer, or a format without a position, skips the loop and queues
  // nothing; the unlocks below then run just for the locks that gave a pointer.
  for (int t = 0; indices != nullptr && vertices != nullptr && offset >= 0 && t < triangleCount; ++t) {
    const int corner[3] = {indices[t * 3], indices[t * 3 + 1], indices[t * 3 + 2]};
    // An index outside the vertex buffer names no position to read.
    if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount) continue;
    float largest = -1000.0f;
    float key = 0.0f;
    for (int k = 0; k < 3; ++k) {
      float position[3];
      std::memcpy(position, vertices + static_cast<size_t>(corner[k]) * static_cast<size_t>(stride) + offset,
                  sizeof position);
      key = viewDepth(worldView, position);
      if (key > largest) largest = key;
    }
    // After the loop key holds the third corner's depth, while largest only tells whether any
    // corner is in front of the camera. Depths -3, -2, -1 drop the triangle; 5, 2, -1 keep it with
    // key 0; 1, 4, 6 give key 6.
    if (key < 0.0f) {
      if (largest < 0.0f) continue;
      key = 0.0f;
    }
    // The range grows over all draws queued since the last clearDeferred, because
    // drawSortedTriangles scales every key by it.
    if (key > maxDepth) maxDepth = key;
    if (key < minDepth) minDepth = key;
    DeferredTriangle triangle;
    triangle.batch = batch;
    triangle.index0 = corner[0];
    triangle.index1 = corner[1];
    triangle.index2 = corner[2];
    triangle.depth = key;
    triangles.add(triangle);
  }
  if (indices != nullptr) ib->unLock();
  if (vertices != nullptr) vb->unLock();
}

void Renderer::setDeferredMode(int mode) {
  if (writeEnabled[RenderGate::deferredMode]) deferredMode = mode;
}

// Sorted triangles go first, then the whole draws in the order they were queued. The state at
// entry is saved because each replayed batch overwrites it, and the queues are cleared last since
// the replay reads their batches and snapshots.
void Renderer::drawDeferred() {
  if (triangles.getCount() == 0 && drawCalls.getCount() == 0) return;
  Matrix keptWorld = worldMatrices[0];
  Matrix keptCamera = cameraMatrix;
  int entryState = saveState();
  if (triangles.getCount() > 0) drawSortedTriangles();
  drawQueuedDrawCalls();
  restoreState(entryState);
  releaseState(entryState);
  setObjectTransform(keptWorld, 0);
  setCameraMatrix(keptCamera);
  clearDeferred();
}

void Renderer::drawSortedTriangles() {
  DepthBucketSort& sort = bucketSort;
  sort.clear();
  float range = maxDepth - minDepth;
  const int lastBucket = DepthBucketSort::kBucketCount - 1;
  // Equal keys (one triangle, or all at one depth) have no range to scale:
  // they all go to the nearest bucket.
  bool hasRange = range > 0.0f;
  // Stretches the depth range over the bucket numbers, reversed so that the farthest key lands in
  // bucket 0. With 4096 buckets and depths 10 to 110 the scale is 40.95; depth 60 gives 2047.5,
  // cut to 2047, hence bucket 2048.
  float scale = hasRange ? static_cast<float>(lastBucket) / range : 0.0f;
  for (int i = 0; i < triangles.getCount(); ++i) {
    if (!hasRange) {
      sort.insert(lastBucket, i);
      continue;
    }
    float position = (triangles[i].depth - minDepth) * scale;
    // The negated form also rejects NaN, which fails every comparison, so the bucket number
    // computed below stays within range.
    if (!(position >= 0.0f && position <= static_cast<float>(lastBucket))) continue;
    sort.insert(lastBucket - static_cast<int>(position), i);
  }

  const int indexCount = triangles.getCount() * 3;
  // Growth adds a quarter in reserve, so 1000 triangles ask for 3750 indices and slightly larger
  // queues later reuse the buffer.
  if (sortedIndices.isNull() || sortedIndices->getIndexCount() < indexCount) {
    sortedIndices = createIndexBuffer();
    sortedIndices->create(indexCount + indexCount / 4, true);
  }
  int* staging = sortedIndices->lockInt(0, indexCount, true);
  Array<VertexGroup>& groups = sortedGroups;
  groups.setCount(0);
  VertexGroup run;
  // No batch has index -1, so the first triangle visited always opens a run.
  run.batch = -1;
  int position = 0;
  sort.traverse([&](int i) {
    const DeferredTriangle& triangle = triangles[i];
    // Neighbours in depth order that share a batch are merged into one device call. Batches 0, 0,
    // 1, 0 give three runs, starting at triangles 0, 2 and 3; position counts the triangles of the
    // finished runs.
    if (triangle.batch != run.batch) {
      if (run.triangleCount > 0) {
        groups.add(run);
        position += run.triangleCount;
      }
      run.firstTriangle = position;
      run.triangleCount = 0;
      run.batch = triangle.batch;
    }
    int* out = staging + (position + run.triangleCount) * 3;
    out[0] = triangle.index0;
    out[1] = triangle.index1;
    out[2] = triangle.index2;
    ++run.triangleCount;
  });
  // A run is stored only when the batch changes, so the last one has to be added after the
  // traversal.
  if (run.triangleCount > 0) groups.add(run);
  sortedIndices->unLockInt(false);
  // Bound once for all groups: the loop below changes just the state and the vertex buffer, and
  // each group picks its part by its first index.
  sortedIndices->setActive();

  for (int g = 0; g < groups.getCount(); ++g) {
    const VertexGroup& group = groups[g];
    DeferredBatch& batch = batches[group.batch];
    restoreState(batch.stateIndex);
    applyRenderStates();
    applyTextureStageStates();
    batch.vertexBuffer->setActive(0);
    if (FAILED(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0,
                                            static_cast<UINT>(batch.vertexBuffer->getVertexCount()),
                                            static_cast<UINT>(group.firstTriangle * 3),
                                            static_cast<UINT>(group.triangleCount)))) {
      fatalError("Renderer::drawDeferred - couldn't draw VertexGroup");
    }
  }
}

// Whole draws are not depth-sorted: they replay in submission order, each with its own index
// buffer and snapshot.
void Renderer::drawQueuedDrawCalls() {
  for (int i = 0; i < drawCalls.getCount(); ++i) {
    DeferredDrawCall& call = drawCalls[i];
    DeferredBatch& batch = batches[call.batch];
    restoreState(batch.stateIndex);
    applyRenderStates();
    applyTextureStageStates();
    batch.vertexBuffer->setActive(0);
    call.indexBuffer->setActive();
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(batch.vertexBuffer->getVertexCount()),
                                 static_cast<UINT>(call.firstTriangle * 3), static_cast<UINT>(call.triangleCount));
  }
}

// Returns a slot index that stays valid until releaseState. Pooled snapshots are reused before a
// new one is allocated, and every field filled here is overwritten, so old contents do not leak
// through.
int Renderer::saveState() {
  RefPtr<StateSnapshot> snapshot;
  if (freeSnapshots.getCount() > 0) {
    snapshot = freeSnapshots[freeSnapshots.getCount() - 1];
    freeSnapshots.setCount(freeSnapshots.getCount() - 1);
  } else {
    snapshot = RefPtr<StateSnapshot>(new StateSnapshot);
  }
  snapshot->world = worldMatrices[0];
  snapshot->camera = cameraMatrix;
  for (int stage = 0; stage < kTextureStageCount; ++stage) snapshot->textures[stage] = boundTextures[stage];
  // The pending values are copied, not the applied ones, so the snapshot holds what the caller
  // asked for.
  std::memcpy(snapshot->renderStates, pendingRenderStates, sizeof pendingRenderStates);
  std::memcpy(snapshot->stageStates, pendingTextureStates, sizeof pendingTextureStates);
  // Filling the first empty slot leaves the other indices untouched: with slots 0 and 2 in use,
  // the new snapshot gets index 1.
  for (int i = 0; i < snapshots.getCount(); ++i) {
    if (snapshots[i].isNull()) {
      snapshots[i] = snapshot;
      return i;
    }
  }
  return snapshots.add(snapshot);
}

// The index must name a slot that is saved and not yet released. States are only made pending
// here, so a draw must still call applyRenderStates and applyTextureStageStates afterwards; the
// slot itself stays filled.
void Renderer::restoreState(int index) {
  // Held while restoring: setTexture may unbind the last other holder.
  RefPtr<StateSnapshot> snapshot = snapshots[index];
  setObjectTransform(snapshot->world, 0);
  setCameraMatrix(snapshot->camera);
  for (int stage = 0; stage < kTextureStageCount; ++stage) setTexture(stage, snapshot->textures[stage].get());
  for (int id = 0; id < kRenderStateCount; ++id) setRenderState(id, snapshot->renderStates[id]);
  for (int stage = 0; stage < kTextureStageCount; ++stage) {
    for (int id = 0; id < kTextureStateCount; ++id) setTextureState(stage, id, snapshot->stageStates[stage][id]);
  }
}

// The slot is free again; the snapshot drops its texture references and
// waits for the next saveState.
void Renderer::releaseState(int index) {
  RefPtr<StateSnapshot> snapshot = snapshots[index];
  snapshots[index] = RefPtr<StateSnapshot>();
  // Releasing an empty slot does nothing, which keeps one snapshot from entering the free pool
  // twice.
  if (snapshot.isNull()) return;
  for (RefPtr<BaseTexture>& texture : snapshot->textures) texture = RefPtr<BaseTexture>();
  freeSnapshots.add(snapshot);
}

// The snapshots are released before the batches are emptied, as the batches hold their slot
// indices. The depth limits return to an inverted range that the next queued key narrows.
void Renderer::clearDeferred() {
  for (int i = 0; i < batches.getCount(); ++i) releaseState(batches[i].stateIndex);
  triangles.setCount(0);
  drawCalls.setCount(0);
  batches.setCount(0);
  maxDepth = 0.0f;
  minDepth = 100000.0f;
}

void Renderer::drawIndexedLines(const RefPtr<VertexBuffer>& vb, const RefPtr<IndexBuffer>& ib, int firstLine,
                                int lineCount) {
  applyRenderStates();
  applyTextureStageStates();
  vb->setActive(0);
  ib->setActive();
  if (lineCount == -1) lineCount = ib->getIndexCount() / 2 - firstLine;
  if (FAILED(device->DrawIndexedPrimitive(D3DPT_LINELIST, 0, static_cast<UINT>(vb->getVertexCount()),
                                          static_cast<UINT>(firstLine * 2), static_cast<UINT>(lineCount)))) {
    fatalError("Renderer::drawIndexedLines - failed");
  }
}

// Each pair of consecutive vertices forms a separate line, so firstLine 3 starts at vertex 6.
void Renderer::drawLines(const RefPtr<VertexBuffer>& vb, int firstLine, int lineCount) {
  applyRenderStates();
  applyTextureStageStates();
  vb->setActive(0);
  if (lineCount == -1) lineCount = vb->getVertexCount() / 2 - firstLine;
  if (FAILED(device->DrawPrimitive(D3DPT_LINELIST, static_cast<UINT>(firstLine * 2), static_cast<UINT>(lineCount)))) {
    fatalError("Renderer::drawLines - failed");
  }
}

// One vertex makes one point, so the start and count are passed on unscaled; -1 draws from
// firstVertex to the end of the buffer.
void Renderer::drawPointSprites(const RefPtr<VertexBuffer>& vb, int firstVertex, int count) {
  applyRenderStates();
  applyTextureStageStates();
  vb->setActive(0);
  if (count == -1) count = vb->getVertexCount() - firstVertex;
  if (FAILED(device->DrawPrimitive(D3DPT_POINTLIST, static_cast<UINT>(firstVertex), static_cast<UINT>(count)))) {
    fatalError("Renderer::drawPointSprites - failed");
  }
}
