#include "platform/sys/Signals.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/sys/FileShim.h"

namespace {

volatile sig_atomic_t stopSignal = 0;
StopRoutine stopRoutine = nullptr;

void takeDefaultAction(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// The first stop signal is recorded; the next one (of either kind) ends the
// process at once, by the default action, after removing the temporary
// files of the writes it cuts off (their targets stay as they were).
void onStopSignal(int signal) {
  if (stopSignal == 0) {
    stopSignal = signal;
    return;
  }
  sysRemoveUnfinishedReplaceFiles();
  takeDefaultAction(signal);
  // Blocked while the handler runs: delivered as it returns.
  raise(signal);
}

void catchSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // Both stop signals wait while the handler runs. Interrupted reads and
  // writes go on; the waits of the event loop (poll, sleep) return anyway.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = SA_RESTART;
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
  sysRemoveUnfinishedReplaceFiles();
  std::fflush(nullptr);
  _exit(status);
}
