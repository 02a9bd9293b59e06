// The process's pthread_mutex_destroy: it waits for another thread's release
// of the mutex (the GL driver frees a fence whose mutex its rasteriser thread
// is still releasing), and is the one every library loaded at run time calls.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/sys/MutexDestroy.h"
#include "support/TimeLimit.h"

namespace {

// Whether a thread is blocked taking the mutex: the C library's lock word
// reads 2 then.
bool hasWaiter(pthread_mutex_t& mutex) { return __atomic_load_n(&mutex.__data.__lock, __ATOMIC_ACQUIRE) == 2; }

TEST(MutexDestroyTest, DestroyingAMutexAnotherThreadIsReleasingWaitsForTheRelease) {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  std::atomic<bool> held{false};
  std::atomic<bool> destroyReturned{false};
  std::atomic<bool> released{false};
  // The holder lets go once the destroy waits for it, or once the destroy
  // has returned without waiting.
  std::thread holder([&] {
    pthread_mutex_lock(&mutex);
    held = true;
    while (!hasWaiter(mutex) && !destroyReturned) std::this_thread::yield();
    released = true;
    pthread_mutex_unlock(&mutex);
  });
  ASSERT_TRUE(waitUntil(TimeLimit(10), "the holder's lock", [&] { return held.load(); }));
  EXPECT_EQ(pthread_mutex_destroy(&mutex), 0);
  EXPECT_TRUE(released) << "the mutex was destroyed while another thread still held it";
  destroyReturned = true;
  holder.join();
}

TEST(MutexDestroyTest, MutexesNobodyElseHoldsAreDestroyedAsTheLibraryDoes) {
  pthread_mutex_t unheld = PTHREAD_MUTEX_INITIALIZER;
  EXPECT_EQ(pthread_mutex_destroy(&unheld), 0);

  // Held by the destroying thread itself: no wait for itself, and the C
  // library's own answer.
  pthread_mutex_t own = PTHREAD_MUTEX_INITIALIZER;
  pthread_mutex_lock(&own);
  EXPECT_TRUE(sysWaitForMutexRelease(&own));
  EXPECT_EQ(pthread_mutex_destroy(&own), EBUSY);
  pthread_mutex_unlock(&own);
  EXPECT_EQ(pthread_mutex_destroy(&own), 0);
}

TEST(MutexDestroyTest, LibrariesLoadedAtRunTimeFindThisDestroy) {
  // The GL driver is loaded at run time: it finds the function by name in
  // the process's global scope, where the executable comes first.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "pthread_mutex_destroy"), reinterpret_cast<void*>(&pthread_mutex_destroy));
}

}  // namespace
