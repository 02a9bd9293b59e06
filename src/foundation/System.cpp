#include "foundation/System.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/Diagnostics.h"
#include "platform/dmusic/DirectMusic.h"
#include "platform/sys/Process.h"

namespace {
std::atomic<size_t> largestRequest{0};

// Large blocks are backed by huge pages where the system offers them on
// request: a block of many MiB is then made present in a few faults
// instead of one per 4 KiB page, which is most of the cost of a first load.
constexpr size_t largeBlock = size_t(2) << 20;

}  // namespace

void* memAdviseLarge(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (block != nullptr && bytes >= largeBlock) {
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    uintptr_t from = (reinterpret_cast<uintptr_t>(block) + huge - 1) & ~(huge - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(huge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
#else
  (void)bytes;
#endif
  return block;
}

namespace {

void noteRequest(size_t bytes) {
  size_t seen = largestRequest.load(std::memory_order_relaxed);
  while (bytes > seen && !largestRequest.compare_exchange_weak(seen, bytes, std::memory_order_relaxed)) {
  }
}
}  // namespace

void* memTryAlloc(size_t bytes) {
  noteRequest(bytes);
  return memAdviseLarge(std::malloc(bytes > 0 ? bytes : 1), bytes);
}

namespace {
// The program stops; a user reads why on the console.
[[noreturn]] void outOfMemory(size_t bytes) {
  userWarning((std::string("memAlloc - out of memory: ") + std::to_string(bytes) + " bytes").c_str());
  std::abort();
}
}  // namespace

void* memAlloc(size_t bytes) {
  void* block = memTryAlloc(bytes);
  if (block == nullptr) outOfMemory(bytes);
  return block;
}

void* memRealloc(void* block, size_t bytes) {
  void* grown = memTryRealloc(block, bytes);
  if (grown == nullptr) outOfMemory(bytes);
  return grown;
}

void memFree(void* block) { std::free(block); }

void* memTryRealloc(void* block, size_t bytes) {
  noteRequest(bytes);
  return memAdviseLarge(std::realloc(block, bytes > 0 ? bytes : 1), bytes);
}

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
