/*
 * Keeps one process-wide quit flag with its exit code, and runs the hook, if set, on every post.
 */
#include "platform/sys/Quit.h"

namespace {
bool quitRequested = false;
int quitExitCode = 0;
std::function<void()>& wakeHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void PostQuitMessage(int exitCode) {
  // With 3 pending, a later 0 or 5 leaves 3; a pending 0 gives way to 5.
  if (!quitRequested || quitExitCode == 0) quitExitCode = exitCode;
  quitRequested = true;
  if (wakeHook()) wakeHook()();
}

bool sysIsQuitRequested() { return quitRequested; }

bool sysTakeQuitRequest() {
  bool was = quitRequested;
  quitRequested = false;
  return was;
}

int sysQuitExitCode() { return quitExitCode; }

void sysSetQuitWakeHook(std::function<void()> hook) { wakeHook() = std::move(hook); }
