/*
 * Carries vertex and index data from the program's locks to GL. Both buffer classes borrow a
 * BufferStore from the device when built and hand it back when destroyed, and their Lock and
 * Unlock work through it. A lock only notes its range on the `open` stack and returns a pointer
 * into `memory`; GL hears of the data when an unlock pops that range. The index buffer also scans
 * what was written, to keep `largest` usable as a bound.
 */
#include "platform/d3d8/D3D8Buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d8/D3D8Device.h"
#include "platform/d3d8/TestSeamState.h"
#include "platform/sys/FaultInjection.h"

namespace {
GLenum usageHint(DWORD usage) { return (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW; }
}  // namespace

// Only the GL name is made here. Storage comes with the first written unlock or flush, since
// `wholePending` starts true.
BufferStore::BufferStore(GLStateCache& state, UINT size, DWORD usage)
    : gl(&state), bufferUsage(usage), memory(size, 0) {
  glGenBuffers(1, &glBuffer);
}

BufferStore::~BufferStore() { glDeleteBuffers(1, &glBuffer); }

// `wholePending` makes the next upload replace the former owner's bytes in GL. The version counts
// on instead of restarting, so a number noted under the former owner does not come round again.
void BufferStore::renew() {
  std::fill(memory.begin(), memory.end(), static_cast<uint8_t>(0));
  open.clear();
  wholePending = true;
  ++contentVersion;
}

HRESULT BufferStore::lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  if (data == nullptr) return D3DERR_INVALIDCALL;
  const UINT total = static_cast<UINT>(memory.size());
  // An offset equal to the size passes: with size 0 it opens an empty range, whose unlock sends
  // nothing.
  if (offset > total) return D3DERR_INVALIDCALL;
  // Size 0 locks everything from the offset.
  if (size == 0) size = total - offset;
  // Compared with the remainder because offset + size could wrap: 16 + 0xFFFFFFF8 gives 8 and
  // would pass.
  if (size > total - offset) return D3DERR_INVALIDCALL;
  const bool write = (flags & D3DLOCK_READONLY) == 0;
  const bool discard = write && (flags & D3DLOCK_DISCARD) != 0 && (bufferUsage & D3DUSAGE_DYNAMIC) != 0;
  open.push_back({offset, size, write, discard});
  *data = memory.data() + offset;
  return D3D_OK;
}

// Index buffers are bound through the vertex arrays; uploads go through
// the copy target so that no binding of the device changes.
void BufferStore::uploadWhole() {
  gl->bindBuffer(GL_COPY_WRITE_BUFFER, glBuffer);
  glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(memory.size()), memory.data(), usageHint(bufferUsage));
  d3d8Counters().bytesUploaded += memory.size();
  wholePending = false;
}

HRESULT BufferStore::unlock(UINT* writtenOffset, UINT* writtenSize) {
  if (open.empty()) return D3DERR_INVALIDCALL;
  // An unlock does not name its lock, so it closes the latest one: after locks of 0..64 and
  // 64..96, the first unlock sends 64..96.
  const Range range = open.back();
  open.pop_back();
  const bool sent = range.write && range.size > 0;
  if (writtenOffset != nullptr) *writtenOffset = range.offset;
  if (writtenSize != nullptr) *writtenSize = sent ? range.size : 0;
  if (!sent) return D3D_OK;
  // glBufferSubData needs existing storage, so the first written range takes the whole copy with
  // it, however small it is.
  if (range.discard || wholePending) {
    uploadWhole();
  } else {
    gl->bindBuffer(GL_COPY_WRITE_BUFFER, glBuffer);
    glBufferSubData(GL_COPY_WRITE_BUFFER, range.offset, range.size, memory.data() + range.offset);
    d3d8Counters().bytesUploaded += range.size;
    // The first upload of a static buffer goes through the branch above and is not counted as a
    // rewrite.
    if ((bufferUsage & D3DUSAGE_DYNAMIC) == 0) d3d8Counters().staticBufferRewrites++;
  }
  ++contentVersion;
  return D3D_OK;
}

D3D8VertexBuffer::D3D8VertexBuffer(D3D8Device* owner, UINT length, DWORD bufferUsage, DWORD vertexFormat,
                                   D3DPOOL bufferPool)
    : D3D8Resource(owner, bufferPool),
      store(owner->takeBufferStore(length, bufferUsage)),
      usage(bufferUsage),
      fvf(vertexFormat) {}

D3D8VertexBuffer::~D3D8VertexBuffer() { owner()->returnBufferStore(store); }

HRESULT D3D8VertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  // Tested before the store is touched, so a failed Lock leaves no open range behind.
  if (sysShouldFail("Lock")) return D3DERR_INVALIDCALL;
  return store->lock(offset, size, data, flags);
}

HRESULT D3D8VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage, resourcePool(), store->size(), fvf};
  return D3D_OK;
}

D3D8IndexBuffer::D3D8IndexBuffer(D3D8Device* owner, UINT length, DWORD bufferUsage, D3DFORMAT indexFormat,
                                 D3DPOOL bufferPool)
    : D3D8Resource(owner, bufferPool),
      store(owner->takeBufferStore(length, bufferUsage)),
      usage(bufferUsage),
      format(indexFormat) {}

D3D8IndexBuffer::~D3D8IndexBuffer() { owner()->returnBufferStore(store); }

HRESULT D3D8IndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  if (sysShouldFail("Lock")) return D3DERR_INVALIDCALL;
  return store->lock(offset, size, data, flags);
}

// The largest index follows every written range: exactly when the whole
// buffer was written, else as an upper bound.
HRESULT D3D8IndexBuffer::Unlock() {
  UINT offset = 0, size = 0;
  const HRESULT result = store->unlock(&offset, &size);
  if (FAILED(result) || size == 0) return result;
  const UINT first = offset / indexSize();
  // The end is rounded up to take in partly written indices, then cut to the whole indices the
  // store holds. With 16-bit indices, offset 3 and size 4 give first 1 and end 4, so indices 1 to
  // 3 are scanned.
  const UINT end = std::min((offset + size + indexSize() - 1) / indexSize(), store->size() / indexSize());
  const UINT inRange = largestIndex(first, end - first);
  const bool whole = first == 0 && end == store->size() / indexSize();
  // A partial write may have overwritten the old maximum without the rest being scanned again: if
  // 10 replaces the only 90, `largest` stays 90.
  largest = whole ? inRange : std::max(largest, inRange);
  return result;
}

HRESULT D3D8IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = {format, D3DRTYPE_INDEXBUFFER, usage, resourcePool(), store->size()};
  return D3D_OK;
}

// The caller keeps first + count within the store; nothing is checked here. A count of 0 gives 0.
UINT D3D8IndexBuffer::largestIndex(UINT first, UINT count) const {
  UINT found = 0;
  const uint8_t* bytes = store->data() + static_cast<size_t>(first) * indexSize();
  if (indexSize() == 2) {
    for (UINT i = 0; i < count; ++i) {
      uint16_t v;
      std::memcpy(&v, bytes + static_cast<size_t>(i) * 2, 2);
      found = std::max<UINT>(found, v);
    }
  } else {
    for (UINT i = 0; i < count; ++i) {
      UINT v;
      std::memcpy(&v, bytes + static_cast<size_t>(i) * 4, 4);
      found = std::max(found, v);
    }
  }
  return found;
}
