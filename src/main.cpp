// The player's entry point: the parts' factory for the application, then
// the start-up sequence with the command line's object path.
// ZD_FRAME_LIMIT=n (for tests) ends the run after n presented frames.
#include <cstdlib>

#include "app/Application.h"
#include "app/WinMain.h"
#include "parts/PartFactory.h"
#include "platform/win/WinUser.h"

int main(int argc, char** argv) {
  Application::setPartFactory(createModePart);
  if (const char* limit = std::getenv("ZD_FRAME_LIMIT")) Application::setFrameLimit(std::atoi(limit));
  return WinMain(nullptr, nullptr, argc > 1 ? argv[1] : "", SW_SHOW);
}
