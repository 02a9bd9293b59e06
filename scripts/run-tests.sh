#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest. Any
# sanitizer report fails the run. Runs headless: no display, no sound card.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-test"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DZD_SANITIZE=ON >/dev/null
cmake --build "$build" -j"${ZD_JOBS:-$(nproc)}"

# intercept_tls_get_addr=0: the leak checker of this toolchain can crash at
# exit walking the dynamic thread-local blocks of the GL driver's threads; the
# driver's own allocations are suppressed anyway.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
export ZD_NO_MESSAGE_BOXES=1
unset DISPLAY WAYLAND_DISPLAY

# The fuzz targets, briefly, so they keep building and running; then every
# test, ending with CTest's summary.
bash "$root/scripts/run-fuzz.sh" --smoke

cd "$build"
ctest --output-on-failure -j"${ZD_JOBS:-$(nproc)}" "$@"
