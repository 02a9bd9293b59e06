#pragma once
// The signals that ask the program to end: SIGINT (Ctrl+C in a terminal) and
// SIGTERM. The handler only records which one came; a second one ends the
// program at once, by the signal's default action, once the temporary files
// of the replacing writes it cuts off are removed (FileShim.h). The loops
// see the request through sysStopSignal: the message queue reports it as a
// quit, the start dialog ends as if cancelled, and the program exits with
// status 128 + the signal's number after the same saving as a normal quit.
// SDL's own handlers are kept off.
//
// Long steps that cannot hand a quit back to a loop that would take it (a
// part loading its files, before the frame loop runs; a frame) call
// sysHonourStopSignal at each step: once a stop signal has come, the stop
// routine that the start-up set for the step runs there (the saving a quit
// would do at that point, then the end of the process) and does not return.
// The long loops inside a step (a reader's tokens, rows or records, a
// frame's draws) look through a StopCheck every so many elements.

// Installs the handlers; call before anything starts SDL.
void sysCatchStopSignals();
// The signal that asked to end, 0 while none has.
int sysStopSignal();
// The exit status of a run ended by that signal (128 + its number).
int sysStopSignalExitStatus();
// Test seam: as if `signal` had arrived (0 forgets it).
void sysSetStopSignal(int signal);

// The routine that ends the run from inside a long step; null: none, the
// steps then go on and the signal reaches the next loop as a quit.
using StopRoutine = void (*)();
void sysSetStopRoutine(StopRoutine routine);
// Runs the stop routine (once) when a stop signal has come and one is set.
void sysHonourStopSignal();
// A long loop's look at the stop request: step() once per element, and
// every `period` elements the stop signal is honoured. Per element it costs
// a decrement and a test.
class StopCheck {
 public:
  explicit constexpr StopCheck(int elementsPerLook) : period(elementsPerLook), left(elementsPerLook) {}
  void step() {
    if (--left > 0) return;
    left = period;
    sysHonourStopSignal();
  }

 private:
  int period;
  int left;
};

// Ends the process at once with `status`: no destructors, no exit handlers
// (what is half built stays as it is, but a replacing write under way
// leaves no temporary file and keeps its target as it was); the console and
// debug lines written so far are out already.
[[noreturn]] void sysEndProcess(int status);
