#include "platform/d3d8/DriverPacing.h"

#include "platform/d3d8/TestSeamState.h"

namespace {

// The longest single wait before the stop request is looked at again.
constexpr GLuint64 kWaitNanoseconds = 20000000;  // 20 ms

// The first wait also hands the driver what is queued before the fence.
void awaitFence(GLsync fence) {
  GLbitfield flags = GL_SYNC_FLUSH_COMMANDS_BIT;
  while (glClientWaitSync(fence, flags, kWaitNanoseconds) == GL_TIMEOUT_EXPIRED) {
    flags = 0;
    sysHonourStopSignal();
  }
}

}  // namespace

void DriverPacing::drawn(uint64_t primitives) {
  drawStopCheck.step();
  sinceFence += primitives;
  if (sinceFence < primitivesPerFence) return;
  sinceFence = 0;
  GLsync placed = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  d3d8Counters().driverFences++;
  if (lastFence != nullptr) {
    awaitFence(lastFence);
    glDeleteSync(lastFence);
  }
  lastFence = placed;
}

void DriverPacing::release() {
  if (lastFence != nullptr) glDeleteSync(lastFence);
  lastFence = nullptr;
  sinceFence = 0;
}
