#!/usr/bin/env bash
# Installs what is needed, builds everything once with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer (float-to-integer overflow and float
# division by zero included) and libFuzzer's instrumentation, runs the fuzz
# targets briefly and then every test through CTest (the device layer's and
# the renderer's also on two other GL drivers). Any sanitizer report
# fails the run, and so does a warning in src/. Runs headless: no display,
# no sound card.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The compiler cache keys on paths below the checkout, so that every clone
# and build directory of the project shares its entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build="$root/build-test"
bash "$root/scripts/install-deps.sh" --tests
# A build directory configured with another compiler starts afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
# -O1 with line tables only: the shortest build and test run together, and
# every sanitizer report still names its lines.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DZD_SANITIZE=ON -DZD_FUZZ=ON -DZD_WERROR=ON >/dev/null
if ! cmake --build "$build" -j"${ZD_JOBS:-$(nproc)}"; then
  echo "run-tests: the build failed; the sources under src/ build with -Werror here," \
    "so a warning there is an error (tests, benchmarks and tools only warn)" >&2
  exit 1
fi

# The one-definition rule over the whole player, which only the link sees:
# gcc's link-time optimiser with every ODR warning an error (ZD_ODR_CHECK).
odr="$root/build-odr"
CC=gcc CXX=g++ cmake -S "$root" -B "$odr" -DCMAKE_BUILD_TYPE=None -DZD_ODR_CHECK=ON >/dev/null
if ! cmake --build "$odr" --target player -j"${ZD_JOBS:-$(nproc)}"; then
  echo "run-tests: the player breaks the one-definition rule (two types or functions of one name differ)," \
    "or does not build with gcc; see the lines above" >&2
  exit 1
fi

# The run command's own configuration, gcc's Release build of the player,
# with a warning in src/ an error: its optimiser sees what clang's -O1 does
# not, and a newcomer's first build should print nothing.
release="$root/build-release"
CC=gcc CXX=g++ cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF \
  -DZD_BUILD_BENCH=OFF -DZD_WERROR=ON >/dev/null
if ! cmake --build "$release" --target player -j"${ZD_JOBS:-$(nproc)}"; then
  echo "run-tests: the player's Release build with gcc failed; a warning under src/ is an error there" >&2
  exit 1
fi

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

# The fuzz targets of the same build, briefly, so they keep building and
# running; then every test, ending with CTest's summary.
bash "$root/scripts/run-fuzz.sh" --smoke --built "$build"

cd "$build"
ctest --output-on-failure -j"${ZD_JOBS:-$(nproc)}" "$@"
