#include "foundation/System.h"

#include <cstdlib>
#include <cstring>

#include "platform/dmusic/DirectMusic.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/Process.h"

void* memAlloc(int32_t bytes) {
  size_t size = bytes > 0 ? static_cast<size_t>(bytes) : 1;
  void* block = std::malloc(size);
  if (block == nullptr) {
    OutputDebugStringA("memAlloc - out of memory\n");
    std::abort();
  }
  return block;
}

void memFree(void* block) { std::free(block); }

void memCopy(const void* source, void* destination, int32_t count) {
  if (count <= 0 || source == destination) return;
  auto* src = static_cast<const unsigned char*>(source);
  auto* dst = static_cast<unsigned char*>(destination);
  bool forwardOverlap = dst > src && dst < src + count;
  if (!forwardOverlap) {
    // Disjoint ranges, or a destination before the source: a front-to-back
    // byte copy gives the same bytes as memmove.
    std::memmove(dst, src, static_cast<size_t>(count));
    return;
  }
  for (int32_t i = 0; i < count; ++i) dst[i] = src[i];
}

HRESULT initSystem() { return CoInitialize(nullptr); }

IDirectMusic* createDirectMusic() {
  void* directMusic = nullptr;
  CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IDirectMusic,
                   &directMusic);
  return static_cast<IDirectMusic*>(directMusic);
}
