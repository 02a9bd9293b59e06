#include "platform/d3d8/D3D8Buffer.h"

#include <cstring>

#include "platform/sys/FaultInjection.h"

BufferStore::BufferStore(UINT size, DWORD usage) : memory(size, 0) {
  glGenBuffers(1, &glBuffer);
  // Index buffers are bound through the vertex array; upload through the
  // copy target so no binding of the device changes.
  glBindBuffer(GL_COPY_WRITE_BUFFER, glBuffer);
  glBufferData(GL_COPY_WRITE_BUFFER, size, memory.data(), (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

BufferStore::~BufferStore() { glDeleteBuffers(1, &glBuffer); }

HRESULT BufferStore::lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  if (data == nullptr) return D3DERR_INVALIDCALL;
  const UINT total = static_cast<UINT>(memory.size());
  if (offset > total) return D3DERR_INVALIDCALL;
  // Size 0 locks everything from the offset.
  if (size == 0) size = total - offset;
  if (size > total - offset) return D3DERR_INVALIDCALL;
  open.push_back({offset, size, (flags & D3DLOCK_READONLY) == 0});
  *data = memory.data() + offset;
  return D3D_OK;
}

HRESULT BufferStore::unlock() {
  if (open.empty()) return D3DERR_INVALIDCALL;
  const Range range = open.back();
  open.pop_back();
  if (range.write && range.size > 0) {
    glBindBuffer(GL_COPY_WRITE_BUFFER, glBuffer);
    glBufferSubData(GL_COPY_WRITE_BUFFER, range.offset, range.size, memory.data() + range.offset);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    ++contentVersion;
  }
  return D3D_OK;
}

D3D8VertexBuffer::D3D8VertexBuffer(D3D8Device* owner, UINT length, DWORD bufferUsage, DWORD vertexFormat,
                                   D3DPOOL bufferPool)
    : D3D8Resource(owner, bufferPool), store(length, bufferUsage), usage(bufferUsage), fvf(vertexFormat) {}

HRESULT D3D8VertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  if (sysShouldFail("Lock")) return D3DERR_INVALIDCALL;
  return store.lock(offset, size, data, flags);
}

HRESULT D3D8VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage, resourcePool(), store.size(), fvf};
  return D3D_OK;
}

D3D8IndexBuffer::D3D8IndexBuffer(D3D8Device* owner, UINT length, DWORD bufferUsage, D3DFORMAT indexFormat,
                                 D3DPOOL bufferPool)
    : D3D8Resource(owner, bufferPool),
      store(length, bufferUsage),
      usage(bufferUsage),
      format(indexFormat) {}

HRESULT D3D8IndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  if (sysShouldFail("Lock")) return D3DERR_INVALIDCALL;
  return store.lock(offset, size, data, flags);
}

HRESULT D3D8IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = {format, D3DRTYPE_INDEXBUFFER, usage, resourcePool(), store.size()};
  return D3D_OK;
}

UINT D3D8IndexBuffer::largestIndex(UINT first, UINT count) {
  if (cachedVersion != store.version()) {
    largestByRange.clear();
    cachedVersion = store.version();
  }
  const uint64_t key = (static_cast<uint64_t>(first) << 32) | count;
  auto found = largestByRange.find(key);
  if (found != largestByRange.end()) return found->second;
  UINT largest = 0;
  const uint8_t* bytes = store.data() + static_cast<size_t>(first) * indexSize();
  for (UINT i = 0; i < count; ++i) {
    UINT value;
    if (indexSize() == 2) {
      uint16_t v;
      std::memcpy(&v, bytes + i * 2, 2);
      value = v;
    } else {
      std::memcpy(&value, bytes + i * 4, 4);
    }
    if (value > largest) largest = value;
  }
  largestByRange.emplace(key, largest);
  return largest;
}
