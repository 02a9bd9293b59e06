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
// block too small.
void* memAlloc(size_t bytes);
// The same, but null when the block cannot be had.
void* memTryAlloc(size_t bytes);
void memFree(void* block);
// Copies `count` bytes from `source` to `destination`, front to back (note
// the argument order: source first).
void memCopy(const void* source, void* destination, size_t count);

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
