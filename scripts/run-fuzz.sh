#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz, writes their seed corpora and
# runs every target for a given time, at most a few at once.
#
#   scripts/run-fuzz.sh [--time SECONDS] [--jobs N] [--smoke] [--built DIR] [Target...]
#   scripts/run-fuzz.sh --coverage [Target...]
#
# --time: seconds per target (default 600). --jobs: targets at once
# (default 3). --smoke: the short run of the test command, from the seeds
# into a scratch corpus, about a minute for all targets together. Without
# --smoke the corpus grows in build-fuzz/corpus/<Target>. Before it fuzzes,
# a target runs its inputs of a real file's size (the seed writer's
# real-size/<Target>) once each, whole: fuzzing keeps to small inputs for
# speed and cuts longer ones to -max_len. Crashes, leaks, hangs and
# sanitizer reports land in build-fuzz/artifacts; the run then fails.
# ZD_FUZZ_BUILD names another build directory; ZD_JOBS caps the build's
# parallel jobs (default 4). --built DIR runs the targets of a
# build directory that has them built already (the test command's), and
# configures and builds nothing. --coverage runs the
# grown corpora once through a coverage build (build-fuzz-cov) and reports
# the line coverage of each target's readers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZD_FUZZ_BUILD:-$root/build-fuzz}"
seconds=600
jobs=3
smoke=0
coverage=0
built=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --smoke) smoke=1; shift ;;
    --coverage) coverage=1; shift ;;
    --built) build="$(cd "$2" && pwd)"; built=1; shift 2 ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done

# The sources whose line coverage tells how far a target reached.
readers_of() {
  case "$1" in
    SettingsFuzz) echo src/foundation/IniFile.cpp src/foundation/ScriptTokenizer.cpp ;;
    PackedFileFuzz) echo src/foundation/wFile.cpp src/foundation/Packing.cpp ;;
    ContainerFuzz) echo src/foundation/wContainer.cpp src/foundation/wContainerFileEntry.cpp src/foundation/wFile.cpp ;;
    JpegImageFuzz) echo src/foundation/Image.cpp ;;
    MeshRecordFuzz) echo src/scene/Mesh.cpp src/scene/MeshElements.cpp src/scene/CoordKeys.cpp src/scene/OneMesh.cpp \
      src/scene/KeySearch.cpp src/scene/MeshGeometry.cpp ;;
    VrmlFuzz) echo src/scene/VrmlImport.cpp src/scene/VrmlSection.cpp src/scene/VrmlImportConvert.cpp \
      src/scene/MeshContainer.cpp ;;
    MidiStreamFuzz) echo src/app/MidiDemo.cpp src/app/MidiEvent.cpp src/app/MidiPort.cpp ;;
    GlyphTableFuzz) echo src/effects/Effect13.cpp ;;
    TimingScriptFuzz) echo src/parts/TimingScriptFile.cpp src/foundation/ScriptTokenizer.cpp ;;
    TextObjectsFuzz) echo src/parts/TextObjects.cpp src/foundation/ScriptTokenizer.cpp ;;
    VynSceneFuzz) echo src/scene/MeshContainer.cpp src/scene/MeshContainerVyn.cpp src/scene/OneCamera.cpp \
      src/scene/OneLight.cpp src/scene/Route.cpp src/scene/Timer.cpp src/scene/PositionInterPolator.cpp \
      src/scene/RotationInterPolator.cpp src/scene/CoordInterPolator.cpp ;;
  esac
}

# The longest input a target is given: scene texts nested to the VRML
# reader's limit and past it take more than the others' inputs.
max_len_of() {
  case "$1" in
    VrmlFuzz) echo 262144 ;;
    *) echo 65536 ;;
  esac
}

if [ "$coverage" -eq 1 ]; then
  cov="$root/build-fuzz-cov"
  CC=clang CXX=clang++ cmake -S "$root" -B "$cov" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZD_FUZZ=ON \
    -DZD_FUZZ_COVERAGE=ON -DZD_BUILD_TESTS=OFF -DZD_BUILD_BENCH=OFF >/dev/null
  cmake --build "$cov" --target fuzz_all -j"${ZD_JOBS:-4}" >/dev/null
  if [ ${#targets[@]} -eq 0 ]; then
    for exe in "$cov"/fuzz/*Fuzz; do targets+=("$(basename "$exe")"); done
  fi
  rm -rf "$cov/seeds" "$cov/profiles"
  LLVM_PROFILE_FILE=/dev/null "$cov/fuzz/FuzzSeeds" "$cov/seeds"
  mkdir -p "$cov/profiles"
  for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target"
    LLVM_PROFILE_FILE="$cov/profiles/$target.profraw" "$cov/fuzz/$target" -runs=0 -close_fd_mask=3 \
      "$build/corpus/$target" "$cov/seeds/$target" >/dev/null 2>&1 || true
    if [ -d "$cov/seeds/real-size/$target" ]; then
      LLVM_PROFILE_FILE="$cov/profiles/$target-real-size.profraw" "$cov/fuzz/$target" -close_fd_mask=3 \
        "$cov/seeds/real-size/$target"/* >/dev/null 2>&1 || true
    fi
    llvm-profdata-14 merge -sparse "$cov/profiles/$target"*.profraw -o "$cov/profiles/$target.profdata"
    echo "== $target ($(find "$build/corpus/$target" "$cov/seeds/$target" -type f | wc -l) inputs)"
    # shellcheck disable=SC2046
    llvm-cov-14 report "$cov/fuzz/$target" -instr-profile="$cov/profiles/$target.profdata" \
      -show-region-summary=false -show-branch-summary=false \
      $(for f in $(readers_of "$target"); do echo "$root/$f"; done) | grep -v '^---' | cut -c1-110
  done
  exit 0
fi

if [ "$built" -eq 0 ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZD_FUZZ=ON \
    -DZD_BUILD_TESTS=OFF -DZD_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --target fuzz_all -j"${ZD_JOBS:-4}" >/dev/null
fi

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
  # The target's tokens, and the words FuzzSeeds writes from the code's own
  # tables (the settings keys).
  local words="$scratch/$target.dict"
  : >"$words"
  for part in "$root/fuzz/dict/$target.dict" "$build/seeds/dict/$target.dict"; do
    if [ -f "$part" ]; then cat "$part" >>"$words"; fi
  done
  if [ -s "$words" ]; then dict=("-dict=$words"); fi
  : >"$build/logs/$target.log"
  # Given files alone, libFuzzer runs each once, whole, and the target lifts
  # the limits that keep fuzzing fast. The timeout guards against a hang:
  # the largest of them takes a few seconds in the sanitizer build.
  if [ -d "$build/seeds/real-size/$target" ]; then
    "$build/fuzz/$target" "$build/seeds/real-size/$target"/* -timeout=120 -rss_limit_mb=2048 -close_fd_mask=2 \
      -artifact_prefix="$build/artifacts/$target-" >>"$build/logs/$target.log" 2>&1 || return 1
  fi
  "$build/fuzz/$target" "$corpus" "$build/seeds/$target" "${dict[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len_of "$target")" -close_fd_mask=2 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    >>"$build/logs/$target.log" 2>&1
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
