#include "foundation/System.h"

#include <malloc.h>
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
std::atomic<int64_t> heldBytes[3];

constexpr size_t hugePage = size_t(2) << 20;
// From this size on a block takes whole huge pages (what it leaves unused
// at its end is smaller than the block) and is made present in one fault
// per 2 MiB instead of 512.
constexpr size_t largeBlock = size_t(1) << 20;

}  // namespace

void* memAdviseLarge(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (block != nullptr && bytes >= hugePage) {
    uintptr_t from = (reinterpret_cast<uintptr_t>(block) + hugePage - 1) & ~(hugePage - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(hugePage - 1);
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

// Large blocks up to 32 MiB come from the heap, and what is freed there is
// kept for the next ones (up to 64 MiB at its top): loading one file after
// another then reuses memory that is already present instead of mapping
// and first touching fresh pages for each. (The C library's own threshold
// never settles for aligned blocks: each asks a little more than the last
// one freed.)
bool keepLargeBlocksInTheHeap() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  return true;
}

void* allocateBlock(size_t bytes) {
  if (bytes < largeBlock) return std::malloc(bytes > 0 ? bytes : 1);
  static const bool heapKept = keepLargeBlocksInTheHeap();
  (void)heapKept;
  if (bytes > SIZE_MAX - hugePage) return nullptr;
  size_t span = (bytes + hugePage - 1) & ~(hugePage - 1);
  void* block = nullptr;
  if (posix_memalign(&block, hugePage, span) != 0) return nullptr;
  return memAdviseLarge(block, span);
}

// A large block grows into a new aligned one (the system's own move would
// lose the alignment); smaller ones grow where the heap puts them.
void* reallocateBlock(void* block, size_t bytes) {
  if (block == nullptr) return allocateBlock(bytes);
  size_t held = malloc_usable_size(block);
  if (bytes <= held) return block;
  if (bytes < largeBlock) return std::realloc(block, bytes);
  void* grown = allocateBlock(bytes);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, block, held);
  std::free(block);
  return grown;
}

}  // namespace

namespace {

size_t usableSize(void* block) { return block != nullptr ? malloc_usable_size(block) : 0; }

// A block of `before` usable bytes (0: none) replaced by `grown` (null: it
// could not be had, and the old block stays) in the count of `kind`.
void* noteReplaced(HeldMemory kind, size_t before, void* grown) {
  if (grown != nullptr) memNoteHeld(kind, static_cast<int64_t>(usableSize(grown)) - static_cast<int64_t>(before));
  return grown;
}

}  // namespace

void* memTryAlloc(size_t bytes) {
  noteRequest(bytes);
  return noteReplaced(HeldMemory::arrays, 0, allocateBlock(bytes));
}

namespace {
// The program stops, and says why on the console too.
[[noreturn]] void outOfMemory(size_t bytes) {
  consoleWarning((std::string("memAlloc - out of memory: ") + std::to_string(bytes) + " bytes").c_str());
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

void memFree(void* block) {
  memNoteHeld(HeldMemory::arrays, -static_cast<int64_t>(usableSize(block)));
  std::free(block);
}

void* memTryRealloc(void* block, size_t bytes) {
  noteRequest(bytes);
  size_t before = usableSize(block);
  return noteReplaced(HeldMemory::arrays, before, reallocateBlock(block, bytes));
}

void* memTryReallocContent(void* block, size_t bytes) {
  size_t before = usableSize(block);
  return noteReplaced(HeldMemory::fileBlocks, before, reallocateBlock(block, bytes));
}

void* memShrinkContent(void* block, size_t bytes) {
  size_t before = usableSize(block);
  return noteReplaced(HeldMemory::fileBlocks, before, std::realloc(block, bytes));
}

void memFreeContent(void* block) {
  memNoteHeld(HeldMemory::fileBlocks, -static_cast<int64_t>(usableSize(block)));
  std::free(block);
}

void memNoteHeld(HeldMemory kind, int64_t bytes) {
  heldBytes[static_cast<int>(kind)].fetch_add(bytes, std::memory_order_relaxed);
}

int64_t memHeld(HeldMemory kind) { return heldBytes[static_cast<int>(kind)].load(std::memory_order_relaxed); }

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
