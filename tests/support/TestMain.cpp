// The main of every test executable. Tests run headless whatever the machine
// has: offscreen video, the dummy audio driver and message boxes only on
// stderr, unless the environment names other drivers already. The
// sanitizers' options and leak suppressions are compiled in, and handed on
// through the environment to the programs a test starts (the player), so
// ctest run straight in a build directory reports what the test command
// reports. A test whose run met a GL error fails (support/LayerErrorWatch.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/LayerErrorWatch.h"
#include "support/LeakSuppressions.h"

namespace {
// As the test command's (intercept_tls_get_addr=0: see scripts/run-tests.sh).
constexpr const char* kAddressOptions =
    "detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:"
    "intercept_tls_get_addr=0";
constexpr const char* kUndefinedOptions = "halt_on_error=1:print_stacktrace=1";
}  // namespace

extern "C" const char* __asan_default_options() { return kAddressOptions; }

extern "C" const char* __ubsan_default_options() { return kUndefinedOptions; }

extern "C" const char* __lsan_default_suppressions() { return kLeakSuppressions; }

int main(int argc, char** argv) {
  setenv("ASAN_OPTIONS", kAddressOptions, 0);
  setenv("UBSAN_OPTIONS", kUndefinedOptions, 0);
  setenv("LSAN_OPTIONS", (std::string("suppressions=") + kLeakSuppressionsFile + ":print_suppressions=0").c_str(), 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("ZD_NO_MESSAGE_BOXES", "1", 0);
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new LayerErrorWatch);
  return RUN_ALL_TESTS();
}
