#pragma once
// The raw memory operations under Array, and the start-up call made first
// thing by the entry point.
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/sys/WinTypes.h"

// A new uninitialised block from the C heap. An exhausted heap stops the
// program with a diagnostic rather than handing back a block too small.
void* memAlloc(int32_t bytes);
void memFree(void* block);
// Copies `count` bytes from `source` to `destination`, front to back (note
// the argument order: source first).
void memCopy(const void* source, void* destination, int32_t count);

inline void* placementNew(size_t, void* place) { return place; }
inline void placementDelete(void*, void*) {}

// COM start-up; the entry point ignores the result.
HRESULT initSystem();
