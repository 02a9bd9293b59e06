#!/usr/bin/env bash
# Where a benchmark's frames spend their time: a perf profile (cpu-clock,
# 2000 samples a second per thread) of the frames alone, split into our code
# (by the source folder of the class a function belongs to: the parts and
# effects, the scene, the renderer, the Direct3D layer, the rest of ours),
# the GL driver (Mesa, llvmpipe and its generated code), the kernel and the
# other libraries. The benchmark switches the profile on for its frame loop
# through perf's control FIFO, named to it by ZD_PERF_CONTROL, so loading is
# left out.
#
# Two shares per component: of all samples (every thread, the rasteriser's
# included) and of the main thread's samples (where all of our code runs).
# The frame's wall time lies between the two: the main thread waits while
# the rasteriser threads draw.
#
#   bash bench/frame-shares.sh build-rel/bench/ScriptedSceneBench 'ScriptedSceneFrame/glow:1'
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 <benchmark executable> <benchmark filter>" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
bench="$(realpath "$1")"
filter="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkfifo "$work/control"

export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" ZD_NO_MESSAGE_BOXES=1
ZD_PERF_CONTROL="$work/control" perf record -q -e cpu-clock -F 2000 -D -1 --control "fifo:$work/control" \
  -o "$work/perf.data" -- "$bench" --benchmark_filter="$filter" > "$work/bench.txt" 2>&1
grep -E '^(Benchmark|[A-Za-z].*(ms|us|ns) )' "$work/bench.txt" || true
# The main thread's CPU time against the wall time of a frame, from the
# benchmark's own line: "<name> <time> <unit> <cpu> <unit> ...".
cpu_of_wall="$(awk '$3 ~ /^(ms|us|ns)$/ && $5 == $3 { print $4 / $2; exit }' "$work/bench.txt")"

# The class names of each folder of ours, from the headers.
classes() {
  local component="$1"
  shift
  for dir in "$@"; do
    grep -rhoE '^(class|struct) [A-Za-z_][A-Za-z0-9_]*' "$root/src/$dir" --include='*.h' | awk -v c="$component" '{print $2, c}'
  done
}
{
  classes "parts and effects" parts effects
  classes scene scene
  classes renderer rendering
  classes "Direct3D layer" platform/d3d8 platform/d3dx
  classes "foundation, shell, other layers" foundation app platform/win platform/sys platform/fsound platform/dmusic platform/dialog
} > "$work/classes.txt"

main_comm="$(basename "$bench" | cut -c1-15)"
perf report -i "$work/perf.data" --no-children --stdio -q --sort comm,dso,sym -F sample,comm,dso,sym \
  --field-separator '|' 2> /dev/null > "$work/report.txt"

awk -F'|' -v exe="$(basename "$bench")" -v main="$main_comm" -v cpuOfWall="${cpu_of_wall:-0}" '
  FNR == NR { split($0, f, " "); name = f[1]; sub(/^[^ ]+ /, "", $0); component[name] = $0; next }
  {
    share = $1 + 0; comm = $2; dso = $3; sym = $4
    gsub(/^ +| +$/, "", comm); gsub(/^ +| +$/, "", dso); gsub(/^ +| +$/, "", sym)
    sub(/^\[[.k]\] +/, "", sym)
    if (dso == exe) {
      s = sym
      sub(/^\(anonymous namespace\)::/, "", s)
      n = split(s, parts, "::")
      owner = parts[1]; sub(/<.*/, "", owner); sub(/.* /, "", owner)
      kind = (n > 1 && owner in component) ? component[owner] : "ours, not in a class"
      kind = "ours: " kind
    } else if (dso ~ /kernel/) {
      kind = "kernel"
    } else if (dso ~ /gallium|mesa|swrast|dri|GL|glapi|LLVM|unknown|JIT|perf-/) {
      kind = "GL driver"
    } else if (dso ~ /^(libc|libm|libstdc\+\+|libgcc_s|ld-linux)/) {
      kind = "C and C++ runtime"
    } else {
      kind = "other libraries"
    }
    all[kind] += share; total += share
    if (comm == main) { mainShare[kind] += share; mainTotal += share }
  }
  END {
    printf "%-44s %10s %12s\n", "component", "all (%)", "main (%)"
    for (k in all) {
      printf "%-44s %10.2f %12.2f\n", k, 100 * all[k] / total, (mainTotal > 0 ? 100 * mainShare[k] / mainTotal : 0)
      if (k ~ /^ours/) { oursAll += all[k]; oursMain += mainShare[k] }
    }
    printf "%-44s %10.2f %12.2f\n", "ours together", 100 * oursAll / total, (mainTotal > 0 ? 100 * oursMain / mainTotal : 0)
    printf "main thread: %.1f%% of all samples, its CPU time %.1f%% of the wall time\n", 100 * mainTotal / total, 100 * cpuOfWall
    if (mainTotal > 0) printf "ours in the frame (main share x CPU / wall time): %.2f%%\n", 100 * oursMain / mainTotal * cpuOfWall
  }' "$work/classes.txt" "$work/report.txt"
