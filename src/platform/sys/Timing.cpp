/*
 * Reads the monotonic clock in nanoseconds and serves it as a counter and a millisecond tick,
 * beside a sleep.
 */
#include "platform/sys/Timing.h"

#include <ctime>

#include "platform/sys/FaultInjection.h"

namespace {
int64_t monotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
}  // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
  if (counter == nullptr || sysShouldFail("QueryPerformanceCounter")) return FALSE;
  counter->QuadPart = monotonicNanoseconds();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr || sysShouldFail("QueryPerformanceFrequency")) return FALSE;
  frequency->QuadPart = 1000000000LL;
  return TRUE;
}

// The cast keeps the low 32 bits, so the tick wraps to 0 about every 49.7 days.
DWORD timeGetTime() { return static_cast<DWORD>(monotonicNanoseconds() / 1000000LL); }

void Sleep(DWORD milliseconds) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(milliseconds / 1000);
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // An interrupted nanosleep writes the time left back into ts, so the loop sleeps only the
  // remainder.
  while (nanosleep(&ts, &ts) != 0) {
  }
}
