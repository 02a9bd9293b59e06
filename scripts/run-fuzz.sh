#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz, writes their seed corpora and
# runs every target for a given time, at most a few at once.
#
#   scripts/run-fuzz.sh [--time SECONDS] [--jobs N] [--smoke] [Target...]
#
# --time: seconds per target (default 600). --jobs: targets at once
# (default 3). --smoke: the short run of the test command, from the seeds
# into a scratch corpus, about a minute for all targets together. Without
# --smoke the corpus grows in build-fuzz/corpus/<Target>. Crashes, leaks,
# hangs and sanitizer reports land in build-fuzz/artifacts; the run then
# fails. ZD_FUZZ_BUILD names another build directory.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZD_FUZZ_BUILD:-$root/build-fuzz}"
seconds=600
jobs=3
smoke=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --smoke) smoke=1; shift ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZD_FUZZ=ON \
  -DZD_BUILD_TESTS=OFF -DZD_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j4 >/dev/null

if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/*Fuzz; do targets+=("$(basename "$exe")"); done
fi

if [ "$smoke" -eq 1 ]; then
  # About a minute of wall time for all of them, at least a few seconds each.
  seconds=$(( ${ZD_FUZZ_SMOKE_TOTAL:-60} * jobs / ${#targets[@]} ))
  if [ "$seconds" -lt 5 ]; then seconds=5; fi
fi

rm -rf "$build/seeds"
"$build/fuzz/FuzzSeeds" "$build/seeds"

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export ZD_NO_MESSAGE_BOXES=1
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$build/artifacts" "$build/logs"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

run_target() {
  local target="$1"
  local corpus="$build/corpus/$target"
  if [ "$smoke" -eq 1 ]; then corpus="$scratch/corpus-$target"; fi
  mkdir -p "$corpus" "$build/seeds/$target"
  local dict=()
  if [ -f "$root/fuzz/dict/$target.dict" ]; then dict=("-dict=$root/fuzz/dict/$target.dict"); fi
  "$build/fuzz/$target" "$corpus" "$build/seeds/$target" "${dict[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -close_fd_mask=2 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    >"$build/logs/$target.log" 2>&1
}

# One line per target: runs, coverage (edges and features), corpus size.
summary() {
  local target="$1" status="$2" log="$build/logs/$1.log"
  local runs cov ft
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  ft="$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  printf '%-18s %-6s runs %-10s cov %-6s ft %-6s\n' "$target" "$status" "${runs:-?}" "${cov:-?}" "${ft:-?}"
}

declare -A pids
failed=0
for target in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/$target" ]; then echo "run-fuzz: no target $target" >&2; exit 2; fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$target" &
  pids[$target]=$!
done
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    summary "$target" ok
  else
    summary "$target" FAILED
    failed=1
    echo "---- $target: last lines of $build/logs/$target.log" >&2
    tail -40 "$build/logs/$target.log" >&2
  fi
done
exit "$failed"
