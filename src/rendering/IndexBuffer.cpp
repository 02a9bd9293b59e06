/*
 * Wraps a device index buffer and counts its outstanding locks. Every lock goes through lockRange,
 * which records the mapped pointer; the int view puts a staging array in front of it and copies
 * back before unlocking. One file-level pointer, shared by all instances, remembers the buffer
 * last set on the device so that repeated activation costs nothing.
 */
#include "rendering/IndexBuffer.h"

#include <algorithm>

#include "foundation/Diagnostics.h"
#include "rendering/Renderer.h"

namespace {
// Used for comparison only; it holds no reference.
IDirect3DIndexBuffer8* activeIndexBuffer = nullptr;
}

void IndexBuffer::forgetActive() { activeIndexBuffer = nullptr; }

IndexBuffer::IndexBuffer(Renderer* owner) : renderer(owner) {}

IndexBuffer::~IndexBuffer() {
  delete[] staging;
  releaseDeviceBuffer();
}

void IndexBuffer::releaseDeviceBuffer() {
  if (deviceBuffer == nullptr) return;
  // Forgotten before the release, since a later buffer could get the same address and setActive
  // would then wrongly skip it.
  if (activeIndexBuffer == deviceBuffer) activeIndexBuffer = nullptr;
  deviceBuffer->Release();
  deviceBuffer = nullptr;
}

void IndexBuffer::create(int count, bool dynamic) {
  releaseDeviceBuffer();
  lockCount = 0;
  flags = dynamic ? kDynamic : 0;
  // Two bytes per index, so 300 indices take 600 bytes; a negative count is treated as zero.
  UINT length = static_cast<UINT>(count > 0 ? count : 0) * 2u;
  HRESULT hr = renderer->getDevice()->CreateIndexBuffer(length, dynamic ? D3DUSAGE_DYNAMIC : 0, D3DFMT_INDEX16,
                                                        D3DPOOL_MANAGED, &deviceBuffer);
  if (FAILED(hr)) {
    deviceBuffer = nullptr;
    fatalError("FailedToInitialize IndexBuffer");
  }
  indexCount = count;
}

uint16_t* IndexBuffer::lock(int firstIndex, int count, bool discard) {
  bool dynamic = (flags & kDynamic) != 0;
  // A discard request on a static buffer becomes a plain lock.
  return lockRange(firstIndex, count, (dynamic && discard) ? D3DLOCK_DISCARD : 0);
}

const uint16_t* IndexBuffer::lockForReading(int firstIndex, int count) {
  return lockRange(firstIndex, count, D3DLOCK_READONLY);
}

uint16_t* IndexBuffer::lockRange(int firstIndex, int count, DWORD lockFlags) {
  if (count == -1) count = indexCount - firstIndex;
  bool dynamic = (flags & kDynamic) != 0;
  BYTE* data = nullptr;
  // A missing device buffer takes the same failure path as a failed Lock, and neither raises
  // lockCount.
  HRESULT hr = deviceBuffer == nullptr ? D3DERR_INVALIDCALL
                                       : deviceBuffer->Lock(static_cast<UINT>(firstIndex * 2),
                                                            static_cast<UINT>(count * 2), &data, lockFlags);
  if (FAILED(hr)) {
    fatalError(dynamic ? "IndexBuffer::lock - FailedToLock dynamic IndexBuffer"
                       : "IndexBuffer::lock - FailedToLock static IndexBuffer");
    return nullptr;
  }
  ++lockCount;
  locked = reinterpret_cast<uint16_t*>(data);
  return locked;
}

void IndexBuffer::unLock() {
  if (lockCount <= 0) fatalError("IndexBuffer::unLock() - couldn't unlock indexBuffer");
  if (deviceBuffer == nullptr || FAILED(deviceBuffer->Unlock())) fatalError("IndexBuffer::unLock() - couldn't unlock");
  --lockCount;
}

int* IndexBuffer::lockInt(int firstIndex, int count, bool discard) {
  if (count == -1) count = indexCount - firstIndex;
  if (count < 0) count = 0;
  // The staging array is kept from one lock to the next while it is large
  // enough: a buffer locked every frame allocates nothing.
  if (count > stagingCapacity || staging == nullptr) {
    delete[] staging;
    // At least one element, so an empty range still yields a non-null array.
    stagingCapacity = std::max(count, 1);
    staging = new int[static_cast<size_t>(stagingCapacity)];
  }
  std::fill(staging, staging + count, 0);
  stagingFirst = firstIndex;
  stagingCount = count;
  uint16_t* indices = lock(firstIndex, count, discard);
  // After a discard the old contents are not to be relied on, so the staging array keeps its
  // zeros.
  if (indices != nullptr && !discard) {
    for (int i = 0; i < count; ++i) staging[i] = indices[i];
  }
  return staging;
}

void IndexBuffer::writeBackStaging() {
  if (locked == nullptr) return;
  int bound = renderer->getDeviceCaps()->maxVertexIndex;
  // The device may allow more vertices than 16 bits can address: a limit of 1048575 is lowered to
  // 65535 here.
  if (bound > 0xFFFF) bound = 0xFFFF;
  for (int i = 0; i < stagingCount; ++i) {
    if (staging[i] > bound) fatalError("IndexBuffer::unLockInt - 16Bit out of bounds");
    locked[i] = static_cast<uint16_t>(staging[i] & 0xFFFF);
  }
}

void IndexBuffer::unLockInt(bool readOnly) {
  // The copy must precede unLock, because the mapped pointer is valid only while the buffer is
  // locked.
  if (!readOnly) writeBackStaging();
  unLock();
  stagingCount = 0;
  locked = nullptr;
}

int IndexBuffer::unLockAll() {
  if (lockCount <= 0) {
    fatalError("indexBuffer::unLockAll() - couldn't unlock indexBuffer");
    return 0;
  }
  int unlocked = 0;
  while (lockCount > 0) {
    if (deviceBuffer == nullptr || FAILED(deviceBuffer->Unlock())) fatalError("indexBuffer::unLockAll() - couldn't unlock");
    // Counted down even when Unlock fails, so the loop ends.
    --lockCount;
    ++unlocked;
  }
  return unlocked;
}

void IndexBuffer::setActive() {
  if (deviceBuffer == activeIndexBuffer) return;
  if (FAILED(renderer->getDevice()->SetIndices(deviceBuffer, 0))) fatalError("IndexBuffer::setActive - failed");
  activeIndexBuffer = deviceBuffer;
}
