// The pool of buffer stores and the vertex arrays that point into them.
// Effects make and drop buffers every frame; a new buffer takes a free
// store of its size and kind instead of new GL and heap storage.
#include "platform/d3d8/D3D8Device.h"

namespace {

// Free stores kept at most, in bytes (each has a CPU copy and GL storage).
constexpr size_t kPoolBytes = size_t{32} << 20;

uint64_t poolKey(UINT size, DWORD usage) {
  return (static_cast<uint64_t>(size) << 1) | ((usage & D3DUSAGE_DYNAMIC) != 0 ? 1u : 0u);
}

}  // namespace

BufferStore* D3D8Device::takeBufferStore(UINT size, DWORD usage) {
  makeCurrent();
  auto found = freeStores.find(poolKey(size, usage));
  if (found == freeStores.end() || found->second.empty()) return new BufferStore(gl, size, usage);
  BufferStore* store = found->second.back();
  found->second.pop_back();
  freeStoreBytes -= store->size();
  store->renew();
  return store;
}

void D3D8Device::returnBufferStore(BufferStore* store) {
  if (freeStoreBytes + store->size() > kPoolBytes) {
    deleteBufferStore(store);
    return;
  }
  freeStores[poolKey(store->size(), store->usage())].push_back(store);
  freeStoreBytes += store->size();
}

// GL may give the name to a new buffer: no vertex array may still take it
// for this one.
void D3D8Device::deleteBufferStore(BufferStore* store) {
  makeCurrent();
  const GLuint name = store->glName();
  for (auto& entry : vertexArrays) {
    if (entry.second.arrayBuffer == name) entry.second.arrayBuffer = 0;
    if (entry.second.elementBuffer == name) entry.second.elementBuffer = 0;
  }
  gl.forgetBuffer(name);
  delete store;
}

void D3D8Device::releaseBufferPool() {
  for (auto& entry : freeStores) {
    for (BufferStore* store : entry.second) deleteBufferStore(store);
  }
  freeStores.clear();
  freeStoreBytes = 0;
}

void D3D8Device::releaseVertexArrays() {
  for (auto& entry : vertexArrays) {
    gl.forgetVertexArray(entry.second.name);
    glDeleteVertexArrays(1, &entry.second.name);
  }
  vertexArrays.clear();
  currentArray = nullptr;
  lastArrays[0] = lastArrays[1] = nullptr;
  lastLayouts[0] = lastLayouts[1] = ~0ull;
  arraysDirty = true;
}

void D3D8Device::forgetTexture(GLuint texture) { gl.forgetTexture(texture); }
