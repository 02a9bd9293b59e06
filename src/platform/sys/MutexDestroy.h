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
// A mutex nobody holds is destroyed as before; one the destroying thread
// holds itself gets the C library's answer as before (EBUSY). The wait for
// another holder is bounded (five seconds), after which the destroy goes on as
// it did before.
#include <pthread.h>

// Returns once no other thread holds `mutex` (or after the bound); false
// when it had to give up.
bool sysWaitForMutexRelease(pthread_mutex_t* mutex);
