/*
 * Creates, locks and binds a device vertex buffer. create fixes the layout and stride that lock
 * and setActive use later, so it comes first. All buffers share one record of the last one bound,
 * which lets setActive skip the device; code that changes the stream source or vertex shader by
 * other means must call forgetActive.
 */
#include "rendering/VertexBuffer.h"

#include "foundation/Diagnostics.h"
#include "rendering/Renderer.h"

namespace {
IDirect3DVertexBuffer8* activeVertexBuffer = nullptr;
}

void VertexBuffer::forgetActive() { activeVertexBuffer = nullptr; }

VertexBuffer::VertexBuffer(Renderer* owner) : renderer(owner) {}

VertexBuffer::~VertexBuffer() { releaseDeviceBuffer(); }

void VertexBuffer::releaseDeviceBuffer() {
  if (deviceBuffer == nullptr) return;
  // A later buffer could get the same address, and setActive would then take it for the bound one
  // and skip binding it.
  if (activeVertexBuffer == deviceBuffer) activeVertexBuffer = nullptr;
  deviceBuffer->Release();
  deviceBuffer = nullptr;
}

void VertexBuffer::create(int count, VertexFormat* layout, int createFlags) {
  releaseDeviceBuffer();
  lockCount = 0;
  // Computed before the layout is copied into format below, so that the copy carries valid offsets
  // and stride.
  int stride = layout->computeLayout();
  bool dynamic = (createFlags & kDynamic) != 0;
  bool software = (createFlags & kSoftwareProcessing) != 0;
  DWORD usage = dynamic ? D3DUSAGE_DYNAMIC : 0;
  if (software) usage |= D3DUSAGE_SOFTWAREPROCESSING;
  // Direct3D 8 does not allow dynamic usage in the managed pool.
  D3DPOOL pool = (dynamic || software) ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
  UINT length = static_cast<UINT>(count > 0 ? count : 0) * static_cast<UINT>(stride);
  HRESULT hr = renderer->getDevice()->CreateVertexBuffer(length, usage, layout->getFVF(), pool, &deviceBuffer);
  if (FAILED(hr)) {
    deviceBuffer = nullptr;
    fatalError(dynamic ? "FailedToInitialize dynamic VertexBuffer" : "FailedToInitialize static VertexBuffer");
  }
  format = *layout;
  flags = createFlags;
  vertexCount = count;
}

void* VertexBuffer::lock(int firstVertex, int count, bool readOnly) {
  // With 100 vertices of 36 bytes, firstVertex 40 and count -1 lock 60 vertices: 2160 bytes from
  // byte 1440.
  if (count == -1) count = vertexCount - firstVertex;
  int stride = format.getStride();
  DWORD lockFlags = readOnly ? D3DLOCK_READONLY : 0;
  // A reading lock must see the contents, so it never discards them.
  if (isDynamic() && !readOnly) lockFlags |= D3DLOCK_DISCARD;
  BYTE* data = nullptr;
  HRESULT hr = deviceBuffer == nullptr
                   ? D3DERR_INVALIDCALL
                   : deviceBuffer->Lock(static_cast<UINT>(firstVertex * stride), static_cast<UINT>(count * stride),
                                        &data, lockFlags);
  if (FAILED(hr)) {
    fatalError(isDynamic() ? "FailedToLock dynamic VertexBuffer" : "FailedToLock static VertexBuffer");
    return nullptr;
  }
  // Counted only on success, so a failed lock needs no unLock.
  ++lockCount;
  return data;
}

void VertexBuffer::unLock() {
  if (lockCount <= 0) fatalError("VertexBuffer::unLock() - couldn't unlock vertexBuffer");
  if (deviceBuffer == nullptr || FAILED(deviceBuffer->Unlock())) fatalError("VertexBuffer::unLock() - couldn't unlock");
  --lockCount;
}

int VertexBuffer::unLockAll() {
  if (lockCount <= 0) {
    fatalError("VertexBuffer::unLockAll() - couldn't unlock vertexBuffer");
    return 0;
  }
  int unlocked = 0;
  // One Unlock for each counted lock; the result is the lock count on entry.
  while (lockCount > 0) {
    if (deviceBuffer == nullptr || FAILED(deviceBuffer->Unlock())) fatalError("VertexBuffer::unLockAll() - couldn't unlock");
    --lockCount;
    ++unlocked;
  }
  return unlocked;
}

void VertexBuffer::setActive(int stream) {
  if (deviceBuffer == activeVertexBuffer) return;
  activeVertexBuffer = deviceBuffer;
  IDirect3DDevice8* device = renderer->getDevice();
  if (FAILED(device->SetStreamSource(static_cast<UINT>(stream), deviceBuffer, static_cast<UINT>(format.getStride())))) {
    fatalError("VertexBuffer::setActive - failed");
  }
  // Direct3D 8 takes an FVF code here in place of a shader handle.
  if (FAILED(device->SetVertexShader(format.getFVF()))) fatalError("VertexBuffer::setActive - failed to set vertexShader");
}
