#include "platform/sys/MutexDestroy.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/sys/DebugOutput.h"

namespace {

// A holder that never lets go is a fault of its own; the destroy then goes
// on as before rather than hang.
std::atomic<int> releaseBoundMilliseconds{5000};

using DestroyFunction = int (*)(pthread_mutex_t*);

DestroyFunction libraryDestroy() {
  static const auto destroy = reinterpret_cast<DestroyFunction>(dlsym(RTLD_NEXT, "pthread_mutex_destroy"));
  return destroy;
}

// Whether a lock call left the mutex with this thread: a robust mutex whose
// owner died comes back taken, with EOWNERDEAD.
bool took(int result) { return result == 0 || result == EOWNERDEAD; }

// Lets go of a mutex this thread has just taken. A robust one is on this
// thread's robust list until then, which the kernel walks (and writes
// through) when the thread ends; one whose owner died is made consistent
// first, so that it is let go of as a usable mutex.
void letGo(pthread_mutex_t* mutex, int result) {
  if (result == EOWNERDEAD) pthread_mutex_consistent(mutex);
  pthread_mutex_unlock(mutex);
}

timespec monotonicDeadline(int milliseconds) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

// One line on the debug channel, from whichever thread destroys the mutex.
void sayGivenUp(const pthread_mutex_t* mutex, int result, int bound) {
  char text[200];
  if (result == ETIMEDOUT) {
    std::snprintf(text, sizeof text,
                  "pthread_mutex_destroy - the mutex at %p is still held by another thread after %d ms, "
                  "destroyed without waiting longer\n",
                  static_cast<const void*>(mutex), bound);
  } else {
    std::snprintf(text, sizeof text,
                  "pthread_mutex_destroy - the mutex at %p is held by another thread and its release cannot be "
                  "waited for (error %d), destroyed without waiting\n",
                  static_cast<const void*>(mutex), result);
  }
  OutputDebugStringA(text);
}

}  // namespace

void sysSetMutexReleaseBound(int milliseconds) { releaseBoundMilliseconds = milliseconds; }

bool sysWaitForMutexRelease(pthread_mutex_t* mutex) {
  // A lock taken and given back proves every earlier holder's release is
  // complete (all its writes to the mutex are done).
  int result = pthread_mutex_trylock(mutex);
  if (took(result)) {
    letGo(mutex, result);
    return true;
  }
  // Anything but EBUSY holds nothing to wait for: a robust mutex left
  // unrecoverable, or one this thread holds itself (EDEADLK of an
  // error-checking robust one).
  if (result != EBUSY) return true;
  // The C library records the holder's thread; a thread destroying a mutex
  // it holds itself would wait for itself.
  if (mutex->__data.__owner == static_cast<int>(gettid())) return true;
  const int bound = releaseBoundMilliseconds;
  const timespec deadline = monotonicDeadline(bound);
  result = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
  if (took(result)) {
    letGo(mutex, result);
    return true;
  }
  sayGivenUp(mutex, result, bound);
  return false;
}

// Takes the place of the C library's function for the whole process (the
// executables export it, see CMakeLists.txt), the GL driver loaded at run
// time included.
extern "C" int pthread_mutex_destroy(pthread_mutex_t* mutex) {
  sysWaitForMutexRelease(mutex);
  DestroyFunction destroy = libraryDestroy();
  return destroy != nullptr ? destroy(mutex) : 0;
}
