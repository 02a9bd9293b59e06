#pragma once
// The signals that ask the program to end: SIGINT (Ctrl+C in a terminal) and
// SIGTERM. The handler only records which one came and puts the default
// action back, so a second one ends the program at once. The program's loops
// see the request through sysStopSignal: the message queue reports it as a
// quit, the start dialog ends as if cancelled, and the program exits with
// status 128 + the signal's number after the same saving as a normal quit.
// SDL's own handlers are kept off.

// Installs the handlers; call before anything starts SDL.
void sysCatchStopSignals();
// The signal that asked to end, 0 while none has.
int sysStopSignal();
// The exit status of a run ended by that signal (128 + its number).
int sysStopSignalExitStatus();
// Test seam: as if `signal` had arrived (0 forgets it).
void sysSetStopSignal(int signal);
