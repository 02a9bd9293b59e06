// The process's pthread_mutex_destroy: it waits for another thread's release
// of the mutex (the GL driver frees a fence whose mutex its rasteriser thread
// is still releasing), answers as the C library does for every kind of
// mutex, lets go of what its wait took, gives up at its bound with a line
// naming the mutex, and is the one every library loaded at run time calls.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/sys/MutexDestroy.h"
#include "support/DebugCapture.h"
#include "support/TimeLimit.h"

namespace {

struct Kind {
  const char* name;
  int type;
  bool robust;
  int protocol;
};

const Kind kKinds[] = {
    {"normal", PTHREAD_MUTEX_NORMAL, false, PTHREAD_PRIO_NONE},
    {"recursive", PTHREAD_MUTEX_RECURSIVE, false, PTHREAD_PRIO_NONE},
    {"error-checking", PTHREAD_MUTEX_ERRORCHECK, false, PTHREAD_PRIO_NONE},
    {"robust", PTHREAD_MUTEX_NORMAL, true, PTHREAD_PRIO_NONE},
    {"robust error-checking", PTHREAD_MUTEX_ERRORCHECK, true, PTHREAD_PRIO_NONE},
    {"priority-inheriting", PTHREAD_MUTEX_NORMAL, false, PTHREAD_PRIO_INHERIT},
    {"robust priority-inheriting", PTHREAD_MUTEX_NORMAL, true, PTHREAD_PRIO_INHERIT},
};

void initMutex(pthread_mutex_t& mutex, const Kind& kind) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, kind.type);
  if (kind.robust) pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_setprotocol(&attributes, kind.protocol);
  ASSERT_EQ(pthread_mutex_init(&mutex, &attributes), 0);
  pthread_mutexattr_destroy(&attributes);
}

int libraryDestroy(pthread_mutex_t* mutex) {
  using Destroy = int (*)(pthread_mutex_t*);
  static const auto destroy = reinterpret_cast<Destroy>(dlsym(RTLD_NEXT, "pthread_mutex_destroy"));
  return destroy(mutex);
}

// Whether a thread is blocked taking the mutex: the lock word reads 2 for
// the plain kinds, and has the kernel's waiters bit for the robust and
// priority-inheriting ones (whose word holds the owner's thread id).
bool hasWaiter(pthread_mutex_t& mutex) {
  const unsigned word = static_cast<unsigned>(__atomic_load_n(&mutex.__data.__lock, __ATOMIC_ACQUIRE));
  return word == 2 || (word & FUTEX_WAITERS) != 0;
}

// Whether the calling thread's robust list, which the kernel walks when the
// thread ends, still holds a mutex.
bool robustListHoldsAMutex() {
  robust_list_head* head = nullptr;
  size_t length = 0;
  syscall(SYS_get_robust_list, 0, &head, &length);
  return head != nullptr && head->list.next != &head->list;
}

// Sets the wait's bound while it lives.
class ReleaseBound {
 public:
  explicit ReleaseBound(int milliseconds) { sysSetMutexReleaseBound(milliseconds); }
  ~ReleaseBound() { sysSetMutexReleaseBound(5000); }
};

TEST(MutexDestroyTest, EachKindWaitsForAnotherThreadsRelease) {
  // A bound far beyond any scheduling delay: only a destroy that does not
  // wait can end before the holder lets go.
  ReleaseBound bound(static_cast<int>(60000 * testTimeFactor().value));
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    pthread_mutex_t mutex;
    initMutex(mutex, kind);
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
    EXPECT_FALSE(robustListHoldsAMutex());
  }
}

TEST(MutexDestroyTest, EachKindNobodyElseHoldsIsDestroyedAsTheLibraryDoes) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    pthread_mutex_t unheld;
    initMutex(unheld, kind);
    EXPECT_EQ(pthread_mutex_destroy(&unheld), 0);
    EXPECT_FALSE(robustListHoldsAMutex());
    // Held by the destroying thread itself: no wait for itself, and the C
    // library's own answer (a robust mutex destroyed so would stay on the
    // thread's list either way: the caller's fault, not tried here).
    if (kind.robust) continue;
    pthread_mutex_t own;
    pthread_mutex_t twin;
    initMutex(own, kind);
    initMutex(twin, kind);
    pthread_mutex_lock(&own);
    pthread_mutex_lock(&twin);
    EXPECT_TRUE(sysWaitForMutexRelease(&own));
    EXPECT_EQ(pthread_mutex_destroy(&own), libraryDestroy(&twin));
    EXPECT_EQ(pthread_mutex_unlock(&own), 0);
    EXPECT_EQ(pthread_mutex_unlock(&twin), 0);
    EXPECT_EQ(pthread_mutex_destroy(&own), 0);
    EXPECT_EQ(pthread_mutex_destroy(&twin), 0);
  }
}

// A robust mutex whose owner died comes back from the wait's lock taken by
// the destroying thread: let go of before the destroy, or the thread's
// robust list keeps pointing into memory the caller frees next.
TEST(MutexDestroyTest, ARobustMutexWhoseOwnerDiedIsLetGoOfBeforeItsDestroy) {
  for (const Kind& kind : kKinds) {
    if (!kind.robust) continue;
    SCOPED_TRACE(kind.name);
    auto* mutex = new pthread_mutex_t;
    initMutex(*mutex, kind);
    std::thread([mutex] { pthread_mutex_lock(mutex); }).join();
    EXPECT_EQ(pthread_mutex_destroy(mutex), 0);
    EXPECT_FALSE(robustListHoldsAMutex()) << "the destroyed mutex is still held by this thread";
    delete mutex;
  }
}

TEST(MutexDestroyTest, AHolderThatNeverLetsGoIsWaitedForUpToTheBoundAndNamed) {
  DebugCapture debug;
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  std::atomic<bool> held{false};
  std::atomic<bool> letGo{false};
  std::thread holder([&] {
    pthread_mutex_lock(&mutex);
    held = true;
    while (!letGo) std::this_thread::yield();
    pthread_mutex_unlock(&mutex);
  });
  ASSERT_TRUE(waitUntil(TimeLimit(10), "the holder's lock", [&] { return held.load(); }));
  {
    ReleaseBound bound(20);
    EXPECT_FALSE(sysWaitForMutexRelease(&mutex));
    // Then the C library's answer for a mutex another thread holds.
    EXPECT_EQ(pthread_mutex_destroy(&mutex), EBUSY);
  }
  letGo = true;
  holder.join();
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<void*>(&mutex));
  const std::string said = std::string("pthread_mutex_destroy - the mutex at ") + address +
                           " is still held by another thread after 20 ms, destroyed without waiting longer";
  EXPECT_EQ(debug.count(said), 2) << "once for each destroy that gave up";
  EXPECT_TRUE(debug.consoleLines().empty());
  EXPECT_EQ(pthread_mutex_destroy(&mutex), 0);
}

TEST(MutexDestroyTest, LibrariesLoadedAtRunTimeFindThisDestroy) {
  // The GL driver is loaded at run time: it finds the function by name in
  // the process's global scope, where the executable comes first.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "pthread_mutex_destroy"), reinterpret_cast<void*>(&pthread_mutex_destroy));
}

}  // namespace
