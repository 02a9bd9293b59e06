// Preloaded into a player under test (LD_PRELOAD): widens the one window in
// which the software GL driver's rasteriser threads can lose a race with the
// main thread. A rasteriser thread signals a finished fence by counting it
// complete, broadcasting the fence's condition and unlocking its mutex; the
// main thread may free the fence as soon as it reads the count. Here each
// broadcast of a rasteriser thread ("llvmpipe-N") first sleeps a while, so
// that the main thread gets there first whenever it can. Under
// AddressSanitizer the sleep then looks whether the condition's memory has
// been freed meanwhile, and if so, says so and aborts: the block the
// broadcast and the unlock are about to write is gone.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kDelayMicroseconds = 3000 };

typedef int (*BroadcastFunction)(pthread_cond_t*);
typedef int (*PoisonQuery)(const volatile void*);

static int isRasteriserThread(void) {
  char name[16] = "";
  pthread_getname_np(pthread_self(), name, sizeof name);
  return strncmp(name, "llvmpipe-", 9) == 0;
}

static void sayOnce(void) {
  static int said = 0;
  if (__atomic_exchange_n(&said, 1, __ATOMIC_RELAXED)) return;
  static const char line[] = "FenceSignalDelay: delaying the rasteriser threads' fence signals\n";
  if (write(STDERR_FILENO, line, sizeof line - 1) < 0) return;
}

int pthread_cond_broadcast(pthread_cond_t* condition) {
  static BroadcastFunction broadcast;
  if (broadcast == NULL) broadcast = (BroadcastFunction)dlsym(RTLD_NEXT, "pthread_cond_broadcast");
  if (isRasteriserThread()) {
    sayOnce();
    usleep(kDelayMicroseconds);
    PoisonQuery poisoned = (PoisonQuery)dlsym(RTLD_DEFAULT, "__asan_address_is_poisoned");
    if (poisoned != NULL && poisoned(condition)) {
      static const char line[] = "FenceSignalDelay: the fence was freed while its signal was still running\n";
      if (write(STDERR_FILENO, line, sizeof line - 1) < 0) abort();
      abort();
    }
  }
  return broadcast(condition);
}
