#!/usr/bin/env bash
# Installs what is needed, builds the player (Release) and runs it on the
# default settings next to the executable (build/bin/demo.cfg): a window
# when a display is there, headless (SDL's offscreen driver) otherwise.
# Escape or closing the window ends it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF -DZD_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" --target player -j"${ZD_JOBS:-$(nproc)}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
fi
exec "$root/build/bin/player" "$@"
