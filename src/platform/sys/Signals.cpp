#include "platform/sys/Signals.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace {

volatile sig_atomic_t stopSignal = 0;
StopRoutine stopRoutine = nullptr;

void recordStopSignal(int signal) { stopSignal = signal; }

void catchSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = recordStopSignal;
  sigemptyset(&action.sa_mask);
  // Once: the next one takes the default action. Interrupted reads and
  // writes go on; the waits of the event loop (poll, sleep) return anyway.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void sysCatchStopSignals() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  catchSignal(SIGINT);
  catchSignal(SIGTERM);
}

int sysStopSignal() { return stopSignal; }

int sysStopSignalExitStatus() { return 128 + stopSignal; }

void sysSetStopSignal(int signal) { stopSignal = signal; }

void sysSetStopRoutine(StopRoutine routine) { stopRoutine = routine; }

void sysHonourStopSignal() {
  if (stopSignal == 0 || stopRoutine == nullptr) return;
  StopRoutine routine = stopRoutine;
  // Whatever the routine opens on its way does not start it again.
  stopRoutine = nullptr;
  routine();
}

void sysEndProcess(int status) {
  std::fflush(nullptr);
  _exit(status);
}
