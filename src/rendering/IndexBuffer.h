#pragma once
// A reference-counted device buffer of 16-bit indices. Besides the plain
// lock it offers a view as ints (lockInt / unLockInt) that checks every index
// against the device's limit when it is written back.
#include <cstdint>

#include "foundation/Object.h"
#include "platform/d3d8/d3d8.h"

class Renderer;

class IndexBuffer : public Object {
 public:
  static constexpr int kDynamic = 2;

  explicit IndexBuffer(Renderer* owner);
  ~IndexBuffer() override;
  IndexBuffer(const IndexBuffer&) = delete;
  IndexBuffer& operator=(const IndexBuffer&) = delete;

  void create(int indexCount, bool dynamic);
  // count -1: every index from firstIndex on. Null when the lock fails.
  uint16_t* lock(int firstIndex, int count, bool discard);
  // The same range for reading only: the device's copy stays as it is, so
  // the unLock sends nothing (a static buffer read every frame is uploaded
  // once).
  const uint16_t* lockForReading(int firstIndex, int count);
  void unLock();
  // The locked range as ints; unless discard, filled with the indices.
  int* lockInt(int firstIndex, int count, bool discard);
  // Unless readOnly, writes the ints back as 16-bit indices.
  void unLockInt(bool readOnly);
  int unLockAll();
  void setActive();

  int getIndexCount() const { return indexCount; }
  int getFlags() const { return flags; }
  int getLockCount() const { return lockCount; }
  IDirect3DIndexBuffer8* getDeviceBuffer() { return deviceBuffer; }

  // The frame forgets which buffer is active on the device.
  static void forgetActive();

 private:
  void releaseDeviceBuffer();
  uint16_t* lockRange(int firstIndex, int count, DWORD lockFlags);
  void writeBackStaging();

  Renderer* renderer;
  IDirect3DIndexBuffer8* deviceBuffer = nullptr;
  int flags = 0;
  int indexCount = 0;
  int lockCount = 0;
  int* staging = nullptr;
  int stagingCapacity = 0;
  int stagingFirst = 0;
  int stagingCount = 0;
  uint16_t* locked = nullptr;
};
