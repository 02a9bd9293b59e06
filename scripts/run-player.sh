#!/usr/bin/env bash
# Installs what is needed, builds the player (Release) with the default
# data set beside it and runs it on the settings there (build/bin/demo.cfg):
# a window when a display is there, headless (SDL's offscreen driver)
# otherwise. Escape or closing the window ends it.
#
#   scripts/run-player.sh [MODE] [object path]
#
# MODE copies those settings over demo.cfg first: 1 (the demo), 2 (the
# object viewer), 4 (the particle viewer), 5 (the effect test), 6 (the
# scripted scene), or the name of another settings file of build/bin/cfg/
# (container-record, container-use, container-extract). Without it demo.cfg
# stays as it is (the build writes it only when there is none). A number
# that is no mode is refused; any other argument is the object path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The compiler cache keys on paths below the checkout, so that every clone
# and build directory of the project shares its entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
bin="$root/build/bin"
settings=""
if [ $# -gt 0 ]; then
  case "$1" in
    1|2|4|5|6) settings="mode$1"; shift ;;
    mode[0-9]|container-*) settings="$1"; shift ;;
    *[!0-9]*) ;;
    ?*)
      echo "run-player: there is no mode $1; the modes are 1 (the demo), 2 (the object viewer)," \
        "4 (the particle viewer), 5 (the effect test), 6 (the scripted scene)" >&2
      exit 2
      ;;
  esac
fi
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF -DZD_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" --target player -j"${ZD_JOBS:-$(nproc)}"
if [ -n "$settings" ]; then
  if [ ! -f "$bin/cfg/$settings.cfg" ]; then
    echo "run-player: there are no settings \"$settings\" in $bin/cfg" >&2
    exit 2
  fi
  cp "$bin/cfg/$settings.cfg" "$bin/demo.cfg"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
fi
exec "$bin/player" "$@"
