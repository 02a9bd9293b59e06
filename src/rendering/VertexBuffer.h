#pragma once
// A reference-counted device vertex buffer with its vertex layout. Locks are
// counted; making a buffer active skips the device when it already is.
#include "foundation/Object.h"
#include "platform/d3d8/d3d8.h"
#include "rendering/VertexFormat.h"

class Renderer;

class VertexBuffer : public Object {
 public:
  static constexpr int kDynamic = 1;
  static constexpr int kSoftwareProcessing = 8;

  explicit VertexBuffer(Renderer* owner);
  ~VertexBuffer() override;
  VertexBuffer(const VertexBuffer&) = delete;
  VertexBuffer& operator=(const VertexBuffer&) = delete;

  void create(int vertexCount, VertexFormat* format, int flags);
  // count -1: every vertex from firstVertex on. Null when the lock fails.
  void* lock(int firstVertex, int count, bool readOnly);
  void unLock();
  int unLockAll();
  void setActive(int stream);

  VertexFormat* getVertexFormat() { return &format; }
  int getVertexCount() const { return vertexCount; }
  int getFlags() const { return flags; }
  int getLockCount() const { return lockCount; }
  IDirect3DVertexBuffer8* getDeviceBuffer() { return deviceBuffer; }

  // The frame forgets which buffer is active on the device.
  static void forgetActive();

 private:
  void releaseDeviceBuffer();
  bool isDynamic() const { return (flags & kDynamic) != 0; }

  Renderer* renderer;
  IDirect3DVertexBuffer8* deviceBuffer = nullptr;
  VertexFormat format;
  int flags = 0;
  int vertexCount = -1;
  int lockCount = 0;
};
