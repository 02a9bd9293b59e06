// The main of every test executable. Tests run headless whatever the machine
// has: offscreen video, the dummy audio driver and message boxes only on
// stderr, unless the environment names other drivers already. The
// sanitizers' options and leak suppressions are compiled in, so ctest run
// straight in a build directory reports what the test command reports.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/LeakSuppressions.h"

extern "C" const char* __asan_default_options() {
  return "detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1";
}

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" const char* __lsan_default_suppressions() { return kLeakSuppressions; }

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("ZD_NO_MESSAGE_BOXES", "1", 0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
