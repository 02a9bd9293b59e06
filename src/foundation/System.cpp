#include "foundation/System.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dmusic/DirectMusic.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/Process.h"

namespace {
std::atomic<size_t> largestRequest{0};
}  // namespace

void* memTryAlloc(size_t bytes) {
  size_t seen = largestRequest.load(std::memory_order_relaxed);
  while (bytes > seen && !largestRequest.compare_exchange_weak(seen, bytes, std::memory_order_relaxed)) {
  }
  return std::malloc(bytes > 0 ? bytes : 1);
}

void* memAlloc(size_t bytes) {
  void* block = memTryAlloc(bytes);
  if (block == nullptr) {
    OutputDebugStringA((std::string("memAlloc - out of memory: ") + std::to_string(bytes) + " bytes\n").c_str());
    std::abort();
  }
  return block;
}

void memFree(void* block) { std::free(block); }

size_t memLargestRequest() { return largestRequest.load(std::memory_order_relaxed); }
void memResetLargestRequest() { largestRequest.store(0, std::memory_order_relaxed); }

void memCopy(const void* source, void* destination, size_t count) {
  if (count == 0 || source == destination) return;
  auto* src = static_cast<const unsigned char*>(source);
  auto* dst = static_cast<unsigned char*>(destination);
  bool forwardOverlap = dst > src && dst < src + count;
  if (!forwardOverlap) {
    // Disjoint ranges, or a destination before the source: a front-to-back
    // byte copy gives the same bytes as memmove.
    std::memmove(dst, src, count);
    return;
  }
  for (size_t i = 0; i < count; ++i) dst[i] = src[i];
}

HRESULT initSystem() { return CoInitialize(nullptr); }

IDirectMusic* createDirectMusic() {
  void* directMusic = nullptr;
  CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IDirectMusic,
                   &directMusic);
  return static_cast<IDirectMusic*>(directMusic);
}
