#pragma once
// Vertex and index buffers: a GL buffer and a CPU copy of its contents.
// Lock hands out the CPU copy (DISCARD keeps the contents: callers rewrite
// parts and read back); Unlock sends the written range to GL. Locks may
// nest; each written range goes to GL when its Unlock arrives.
#include <unordered_map>
#include <vector>

#include "platform/d3d8/D3D8Resource.h"
#include "platform/d3d8/GL.h"

class BufferStore {
 public:
  BufferStore(UINT size, DWORD usage);
  ~BufferStore();
  BufferStore(const BufferStore&) = delete;
  BufferStore& operator=(const BufferStore&) = delete;

  HRESULT lock(UINT offset, UINT size, BYTE** data, DWORD flags);
  HRESULT unlock();
  GLuint glName() const { return glBuffer; }
  UINT size() const { return static_cast<UINT>(memory.size()); }
  const uint8_t* data() const { return memory.data(); }
  // Bumped by every written unlock.
  uint64_t version() const { return contentVersion; }

 private:
  struct Range {
    UINT offset;
    UINT size;
    bool write;
  };
  GLuint glBuffer = 0;
  std::vector<uint8_t> memory;
  std::vector<Range> open;
  uint64_t contentVersion = 0;
};

class D3D8VertexBuffer : public D3D8Resource<IDirect3DVertexBuffer8> {
 public:
  D3D8VertexBuffer(D3D8Device* owner, UINT length, DWORD bufferUsage, DWORD vertexFormat, D3DPOOL bufferPool);

  HRESULT GetDevice(IDirect3DDevice8** result) override { return deviceOf(result); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override { return store.unlock(); }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

  BufferStore store;

 private:
  ~D3D8VertexBuffer() override = default;
  DWORD usage;
  DWORD fvf;
};

class D3D8IndexBuffer : public D3D8Resource<IDirect3DIndexBuffer8> {
 public:
  D3D8IndexBuffer(D3D8Device* owner, UINT length, DWORD bufferUsage, D3DFORMAT indexFormat, D3DPOOL bufferPool);

  HRESULT GetDevice(IDirect3DDevice8** result) override { return deviceOf(result); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override { return store.unlock(); }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

  UINT indexSize() const { return format == D3DFMT_INDEX32 ? 4 : 2; }
  // Largest index among `count` indices from `first` (cached per range).
  UINT largestIndex(UINT first, UINT count);

  BufferStore store;

 private:
  ~D3D8IndexBuffer() override = default;
  DWORD usage;
  D3DFORMAT format;
  uint64_t cachedVersion = ~0ull;
  std::unordered_map<uint64_t, UINT> largestByRange;
};
