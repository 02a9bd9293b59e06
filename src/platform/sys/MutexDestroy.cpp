#include "platform/sys/MutexDestroy.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

// A holder that never lets go is a fault of its own; the destroy then goes
// on as before rather than hang.
constexpr time_t kReleaseBoundSeconds = 5;

using DestroyFunction = int (*)(pthread_mutex_t*);

DestroyFunction libraryDestroy() {
  static const auto destroy = reinterpret_cast<DestroyFunction>(dlsym(RTLD_NEXT, "pthread_mutex_destroy"));
  return destroy;
}

}  // namespace

bool sysWaitForMutexRelease(pthread_mutex_t* mutex) {
  // A lock taken and given back proves every earlier holder's release is
  // complete (all its writes to the mutex are done).
  int taken = pthread_mutex_trylock(mutex);
  if (taken == 0) {
    pthread_mutex_unlock(mutex);
    return true;
  }
  if (taken != EBUSY) return true;
  // The C library records the holder's thread; a thread destroying a mutex
  // it holds itself would wait for itself.
  if (mutex->__data.__owner == static_cast<int>(gettid())) return true;
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += kReleaseBoundSeconds;
  if (pthread_mutex_timedlock(mutex, &deadline) != 0) return false;
  pthread_mutex_unlock(mutex);
  return true;
}

// Takes the place of the C library's function for the whole process (the
// executables export it, see CMakeLists.txt), the GL driver loaded at run
// time included.
extern "C" int pthread_mutex_destroy(pthread_mutex_t* mutex) {
  sysWaitForMutexRelease(mutex);
  DestroyFunction destroy = libraryDestroy();
  return destroy != nullptr ? destroy(mutex) : 0;
}
