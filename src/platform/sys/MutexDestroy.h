#pragma once
// The process's pthread_mutex_destroy waits until no other thread is still
// releasing the mutex.
//
// Why: the software GL driver (Mesa's llvmpipe, 22.3 as Debian 12 ships it)
// frees a fence as soon as it reads the fence's count as complete, while the
// rasteriser thread that completed it may still be inside its signal: after
// the count, it broadcasts the fence's condition and unlocks the fence's
// mutex, and both write into the freed block. Preempted in that window (on a
// loaded machine), the rasteriser's late writes land in whatever the main
// thread has made of the block by then, and the C library's heap reports it
// later and elsewhere ("free(): invalid next size (fast)", "smallbin double
// linked list corrupted"). The driver destroys the fence's mutex just before
// freeing it; waiting there for the holder's release closes the window, and
// keeps the rasteriser threads, which a single-threaded driver would lose.
//
// It replaces the C library's function for every mutex of the process, so
// it answers as that function does for every kind (normal, recursive,
// error-checking, robust, priority-inheriting): a mutex nobody holds is
// destroyed as before; one the destroying thread holds itself gets the C
// library's answer (EBUSY for the plain kinds); what the wait takes (a robust mutex whose owner
// died comes back taken, made consistent here) it lets go of before the
// destroy, so no destroyed mutex stays on the thread's robust list. The wait
// for another holder is bounded (five seconds on the monotonic clock); at
// the bound one line on the debug channel names the mutex's address, and
// the destroy goes on as it did before.
//
// Removing it, once the driver in use no longer frees a fence its signal is
// still writing: the test that reproduces the race is
// DefaultDataDriverThreads.FencesOutliveTheirSignalsWhenTheRasteriserIsPreempted
// (tests/parts/DefaultDataPlayerTest.cpp). It proves something only in the
// AddressSanitizer build of the test command (scripts/run-tests.sh, in
// build-test): there the preloaded delay (tests/support/FenceSignalDelay.c)
// sees the fence's freed memory and aborts the player every time; in a
// build without the sanitizer the late writes only corrupt the heap, which
// may or may not bring the player down. Configure that build with the CMake
// option ZD_MUTEX_MEND off (cmake -DZD_MUTEX_MEND=OFF build-test), which
// leaves out MutexDestroy.cpp, its two link options and its tests
// (tests/platform/sys/MutexDestroyTest.cpp); when that test then passes
// repeatedly (ctest --test-dir build-test -R FencesOutlive
// --repeat until-fail:20), the driver is mended, and this file pair, its
// test and the option can go.
//
// A ThreadSanitizer build must leave it out (ZD_MUTEX_MEND off): the
// sanitizer's runtime defines pthread_mutex_destroy itself, weakly, to
// follow each mutex's life, and this definition would replace it, so the
// sanitizer would lose track of destroyed mutexes. Without it the sanitizer
// reports the driver's race itself (the fence's mutex destroyed by the main
// thread while a rasteriser thread unlocks it), which is then known and may
// be suppressed there.
#include <pthread.h>

// Returns once no other thread holds `mutex` (or after the bound); false,
// with the debug channel's line, when it had to give up.
bool sysWaitForMutexRelease(pthread_mutex_t* mutex);

// Test seam: the bound on the wait, five seconds unless a test sets it.
void sysSetMutexReleaseBound(int milliseconds);
