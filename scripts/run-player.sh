#!/usr/bin/env bash
# Installs what is needed, builds the player (Release) with the default
# data set beside it and runs it on the settings there (build/bin/demo.cfg):
# a window when a display is there, headless (SDL's offscreen driver)
# otherwise. Escape or closing the window ends it.
#
#   scripts/run-player.sh [MODE] [object path]
#
# MODE copies those settings over demo.cfg first: a mode's number N (the
# modes are the settings files build/bin/cfg/modeN.cfg that the build writes,
# one for each mode of the player), or the name of another settings file of
# build/bin/cfg/ (container-record, container-use, container-extract).
# Without it demo.cfg stays as it is (the build writes it only when there is
# none). A number that is no mode is refused with the list of the modes; any
# other argument is the object path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The compiler cache keys on paths below the checkout, so that every clone
# and build directory of the project shares its entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
bin="$root/build/bin"

# "1 (the demo), 2 (...)": each mode's number with the title its settings
# file opens with ("# Settings of the demo.").
list_modes() {
  local file number
  for file in "$bin"/cfg/mode*.cfg; do
    number="${file##*/mode}"
    number="${number%.cfg}"
    case "$number" in "" | *[!0-9]*) continue ;; esac
    echo "$number ($(sed -n '1s/^# Settings of \(.*\)\.$/\1/p' "$file"))"
  done | sort -n | awk 'NR > 1 { printf ", " } { printf "%s", $0 } END { print "" }'
}

# A number with no settings file of its own is no mode.
refuse_unless_mode() {
  [ -f "$bin/cfg/mode$1.cfg" ] && return
  echo "run-player: there is no mode $1; the modes are $(list_modes)" >&2
  exit 2
}

settings=""
mode=""
if [ $# -gt 0 ]; then
  case "$1" in
    mode[0-9]|container-*) settings="$1"; shift ;;
    *[!0-9]*) ;;
    ?*) mode="$1"; shift ;;
  esac
fi
# The modes are known before the build once a build has written their files.
if [ -n "$mode" ] && [ -d "$bin/cfg" ]; then refuse_unless_mode "$mode"; fi
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF -DZD_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" --target player -j"${ZD_JOBS:-$(nproc)}"
if [ -n "$mode" ]; then
  refuse_unless_mode "$mode"
  settings="mode$mode"
fi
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
