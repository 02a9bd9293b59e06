#pragma once
// Timer services: the high-resolution counter, the millisecond clock and
// Sleep. QueryPerformanceCounter never fails here; the fault seam
// "QueryPerformanceCounter" makes it fail so the fallback can be tested.
#include "platform/sys/WinTypes.h"

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
DWORD timeGetTime();
void Sleep(DWORD milliseconds);
