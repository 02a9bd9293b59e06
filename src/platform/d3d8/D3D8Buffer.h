#pragma once
// Vertex and index buffers: a GL buffer and a CPU copy of its contents.
// Lock hands out the CPU copy (DISCARD keeps the contents: callers rewrite
// parts and read back); Unlock sends the written range to GL, and a
// DISCARD lock of a dynamic buffer orphans the GL storage (the whole copy
// goes to fresh storage) instead of writing into storage the GPU may still
// read. Locks may nest; each written range goes to GL when its Unlock
// arrives. The stores are pooled by the device: a new buffer may take the
// store a released one of its size left.
#include <vector>

#include "platform/d3d8/D3D8Resource.h"
#include "platform/d3d8/GL.h"

class GLStateCache;

class BufferStore {
 public:
  BufferStore(GLStateCache& gl, UINT size, DWORD usage);
  ~BufferStore();
  BufferStore(const BufferStore&) = delete;
  BufferStore& operator=(const BufferStore&) = delete;

  // Ready for a new owner: all zero, as a new store is.
  void renew();
  HRESULT lock(UINT offset, UINT size, BYTE** data, DWORD flags);
  // `written` receives the byte range the unlock sent (size 0: nothing).
  HRESULT unlock(UINT* writtenOffset = nullptr, UINT* writtenSize = nullptr);
  // Gives GL the contents of a store no unlock has sent yet.
  void flush() {
    if (wholePending) uploadWhole();
  }
  GLuint glName() const { return glBuffer; }
  UINT size() const { return static_cast<UINT>(memory.size()); }
  DWORD usage() const { return bufferUsage; }
  const uint8_t* data() const { return memory.data(); }
  // Bumped by every written unlock.
  uint64_t version() const { return contentVersion; }

 private:
  struct Range {
    UINT offset;
    UINT size;
    bool write;
    bool discard;
  };
  void uploadWhole();

  GLStateCache* gl;
  GLuint glBuffer = 0;
  DWORD bufferUsage;
  std::vector<uint8_t> memory;
  std::vector<Range> open;
  uint64_t contentVersion = 0;
  bool wholePending = true;  // GL has no storage of the contents yet
};

class D3D8VertexBuffer : public D3D8Resource<IDirect3DVertexBuffer8> {
 public:
  D3D8VertexBuffer(D3D8Device* owner, UINT length, DWORD bufferUsage, DWORD vertexFormat, D3DPOOL bufferPool);

  HRESULT GetDevice(IDirect3DDevice8** result) override { return deviceOf(result); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override { return store->unlock(); }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

  BufferStore* store;

 private:
  ~D3D8VertexBuffer() override;
  DWORD usage;
  DWORD fvf;
};

class D3D8IndexBuffer : public D3D8Resource<IDirect3DIndexBuffer8> {
 public:
  D3D8IndexBuffer(D3D8Device* owner, UINT length, DWORD bufferUsage, D3DFORMAT indexFormat, D3DPOOL bufferPool);

  HRESULT GetDevice(IDirect3DDevice8** result) override { return deviceOf(result); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

  UINT indexSize() const { return format == D3DFMT_INDEX32 ? 4 : 2; }
  // At least the largest index the buffer holds, known since the last
  // unlock (exact after a whole rewrite).
  UINT largestIndex() const { return largest; }
  // The largest among `count` indices from `first`, looked up.
  UINT largestIndex(UINT first, UINT count) const;

  BufferStore* store;

 private:
  ~D3D8IndexBuffer() override;
  DWORD usage;
  D3DFORMAT format;
  UINT largest = 0;
};
