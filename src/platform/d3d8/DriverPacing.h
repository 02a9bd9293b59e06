#pragma once
// DriverPacing: how much drawing the GL driver may hold queued, so that a
// frame that takes seconds (a huge object on a software driver) is a long
// step a stop signal can end.
//
// A software driver (llvmpipe) rasterizes in threads of its own behind the
// calls. A call that needs what is queued (a draw that samples a target just
// drawn into, the present) waits inside the driver until all of it is
// drawn, where nothing can look at the stop request. So every
// primitivesPerFence primitives handed to the driver are closed by a fence,
// and the fence before that one is waited for here, in short waits that look
// at the stop request in between: the driver never holds more than two such
// batches, and no wait inside it lasts longer than their drawing. Where the
// driver keeps up (a hardware one, or any frame of ordinary size) the fence
// waited for has long passed and nothing waits. The draws themselves look
// at the stop request every drawsPerStopLook draws.
#include <cstdint>

#include "platform/d3d8/GL.h"
#include "platform/sys/Signals.h"

class DriverPacing {
 public:
  static constexpr uint64_t primitivesPerFence = 1 << 16;
  static constexpr int drawsPerStopLook = 64;

  DriverPacing() = default;
  DriverPacing(const DriverPacing&) = delete;
  DriverPacing& operator=(const DriverPacing&) = delete;

  // After each draw handed to the driver, with its primitive count.
  void drawn(uint64_t primitives);
  // Deletes the fence still held; the device's context is current.
  void release();

 private:
  StopCheck drawStopCheck{drawsPerStopLook};
  uint64_t sinceFence = 0;
  GLsync lastFence = nullptr;
};
