#pragma once
// The quit request. PostQuitMessage sets a sticky flag; only the consumer
// that owns the decision (the frame loop's pump, or the start dialog's loop
// that discards it) takes it down again. The exit code travels with it; while
// a request is pending, a failure's code (not 0) is kept against later ones.
#include <functional>

void PostQuitMessage(int exitCode);

bool sysIsQuitRequested();
// Takes the request: true when one was pending; the flag is clear afterwards.
bool sysTakeQuitRequest();
int sysQuitExitCode();

// Called whenever a quit is posted, so a pump blocked waiting for input wakes.
void sysSetQuitWakeHook(std::function<void()> hook);
