#!/usr/bin/env bash
# Makes the pictures of docs/pictures/ again: each mode drawn headless on the
# default data at fixed clock times (tools/pictures/Pictures.cpp says which
# moments and which keys), halved to 320 x 240 and written as PNGs of 64
# colours. Builds what it needs in the Release tree build-rel, the one the
# benchmarks use. Run it when what a mode shows has changed, and look at
# each picture before committing it.
#
#   scripts/make-pictures.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build="$root/build-rel"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target pictures -j"${ZD_JOBS:-$(nproc)}"
frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
"$build/tools/pictures/pictures" "$frames"
mkdir -p "$root/docs/pictures"
for frame in "$frames"/*.ppm; do
  name="$(basename "$frame" .ppm)"
  # No dithering: flat areas stay flat, and the files stay small.
  convert "$frame" -dither None -colors 64 -define png:exclude-chunks=date,time "PNG8:$root/docs/pictures/$name.png"
  echo "make-pictures: docs/pictures/$name.png ($(stat -c %s "$root/docs/pictures/$name.png") bytes)"
done
