#pragma once
// The raw memory operations under Array, the start-up call made first
// thing by the entry point, and the creation of the DirectMusic object.
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/sys/WinTypes.h"

class IDirectMusic;

// A new uninitialised block from the C heap. An exhausted heap stops the
// program with a diagnostic naming the size rather than handing back a
// block too small. Blocks of a MiB and more start on a huge-page boundary,
// span whole huge pages and are advised as such (memAdviseLarge): first
// touching one costs a few faults, not one per 4 KiB page, which on a
// virtual machine is most of the cost of filling fresh memory.
void* memAlloc(size_t bytes);
// The same, but null when the block cannot be had.
void* memTryAlloc(size_t bytes);
void memFree(void* block);
// A block of `bytes` holding the first bytes of `block` (null: a new block),
// which is given back; the same block may be grown in place. Null when the
// heap cannot give it, and then `block` is left as it was.
void* memTryRealloc(void* block, size_t bytes);
// The same, stopping the program as memAlloc does when the heap is exhausted.
void* memRealloc(void* block, size_t bytes);
// memTryRealloc for blocks whose size is the content of a file rather than
// a count it states (the packed file layer's blocks): not noted by
// memLargestRequest.
void* memTryReallocContent(void* block, size_t bytes);
// A content block cut to `bytes` (its tail back to the heap; null when the
// heap moved nothing and `block` stays), and one given back.
void* memShrinkContent(void* block, size_t bytes);
void memFreeContent(void* block);
// Asks the system to back the whole huge pages of a block with huge pages,
// so that first touching it costs a few faults instead of one per 4 KiB
// page (the allocation functions above do it for their blocks). Returns the
// block.
void* memAdviseLarge(void* block, size_t bytes);
// Copies `count` bytes from `source` to `destination`, front to back (note
// the argument order: source first).
void memCopy(const void* source, void* destination, size_t count);

// The memory the system holds of each kind, in bytes, for the memory
// benchmark: the blocks of memAlloc (every Array's elements: meshes,
// scenes, lists; their usable size), the pixels of pictures (Image) and the
// content blocks of files held in memory (with the spare ones of the file
// layer).
enum class HeldMemory { arrays, pictures, fileBlocks };
void memNoteHeld(HeldMemory kind, int64_t bytes);
int64_t memHeld(HeldMemory kind);

// Test seam: the largest block asked of memAlloc or memTryAlloc since the
// last reset.
size_t memLargestRequest();
void memResetLargestRequest();

inline void* placementNew(size_t, void* place) { return place; }
inline void placementDelete(void*, void*) {}

// COM start-up; the entry point ignores the result.
HRESULT initSystem();

// A new DirectMusic object for MIDI input, or null when none can be made.
IDirectMusic* createDirectMusic();
