// The player's entry point: the heap put on huge pages (platform/sys/
// HeapPages.h), SIGINT and SIGTERM caught before anything else, the parts'
// factory for the application, then the start-up sequence with the command
// line's object path; its result is the exit status.
// ZD_FRAME_LIMIT=n (for tests) ends the run after n presented frames.
#include <cstdlib>

#include "app/Application.h"
#include "app/WinMain.h"
#include "parts/PartFactory.h"
#include "platform/sys/HeapPages.h"
#include "platform/sys/Signals.h"
#include "platform/win/WinUser.h"

int main(int argc, char** argv) {
  sysStartWithHugePageHeap(argv);
  sysCatchStopSignals();
  Application::setPartFactory(modePartFactory());
  if (const char* limit = std::getenv("ZD_FRAME_LIMIT")) Application::setFrameLimit(std::atoi(limit));
  return WinMain(nullptr, nullptr, argc > 1 ? argv[1] : "", SW_SHOW);
}
