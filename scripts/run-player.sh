#!/usr/bin/env bash
# Installs what is needed, builds the player (Release) with the default
# data set beside it and runs it on the settings there (build/bin/demo.cfg):
# a window when a display is there, headless (SDL's offscreen driver)
# otherwise. Escape or closing the window ends it.
#
#   scripts/run-player.sh [--show FOLDER] [MODE] [OBJECT]
#
# MODE copies those settings over demo.cfg first: a mode's number N (the
# modes are the settings files build/bin/cfg/modeN.cfg that the build writes,
# one for each mode of the player), or the name of another settings file of
# build/bin/cfg/ (container-record, container-use, container-extract).
# Without it demo.cfg stays as it is (the build writes it only when there is
# none). A number that is no mode is refused with the list of the modes,
# before anything is built: the modes are the rows of the parts' factory
# (src/parts/PartFactory.cpp). Any other argument is the object to show,
# passed to the player as an absolute path (the player reads a relative one
# from its own directory).
#
# --show FOLDER runs the player in FOLDER instead, on FOLDER's own
# demo.cfg, and installs and builds nothing: a show folder holding a copy
# of the player, a container and its settings (docs/recording.md), or any
# folder laid out as build/bin. MODE then takes FOLDER/cfg/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The compiler cache keys on paths below the checkout, so that every clone
# and build directory of the project shares its entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
bin="$root/build/bin"
build=1
if [ "${1:-}" = "--show" ]; then
  if [ $# -lt 2 ] || [ ! -x "$2/player" ]; then
    echo "run-player: --show needs a folder holding the player (\"${2:-}\" holds none)" >&2
    exit 2
  fi
  bin="$(cd "$2" && pwd)"
  build=0
  shift 2
fi

# The mode numbers of the parts' factory, one a line: what the build makes.
factory_modes() {
  grep -o '{ *[0-9][0-9]*, *makePart<' "$root/src/parts/PartFactory.cpp" | grep -o '[0-9][0-9]*' | sort -n
}

# "1 (the demo), 2 (...)": each mode's number with the title its settings
# file opens with ("# Settings of the demo."), where that file is there yet.
list_modes() {
  local number title
  for number in "$@"; do
    title=""
    if [ -f "$bin/cfg/mode$number.cfg" ]; then
      title=" ($(sed -n '1s/^# Settings of \(.*\)\.$/\1/p' "$bin/cfg/mode$number.cfg"))"
    fi
    echo "$number$title"
  done | awk 'NR > 1 { printf ", " } { printf "%s", $0 } END { print "" }'
}

# The numbers that have a settings file of their own in the folder.
settings_modes() {
  local file number
  for file in "$bin"/cfg/mode*.cfg; do
    number="${file##*/mode}"
    number="${number%.cfg}"
    case "$number" in "" | *[!0-9]*) continue ;; esac
    echo "$number"
  done | sort -n
}

refuse() {
  echo "run-player: there is no mode $1; the modes are $(list_modes "${@:2}")" >&2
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
# Before the build, the factory's table says which numbers the build makes
# modes of.
if [ -n "$mode" ] && [ "$build" = 1 ] && [ -f "$root/src/parts/PartFactory.cpp" ]; then
  mapfile -t known < <(factory_modes)
  case " ${known[*]} " in *" $mode "*) ;; *) refuse "$mode" "${known[@]}" ;; esac
fi
if [ "$build" = 1 ]; then
  bash "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF -DZD_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build" --target player -j"${ZD_JOBS:-$(nproc)}"
fi
if [ -n "$mode" ]; then
  if [ ! -f "$bin/cfg/mode$mode.cfg" ]; then
    mapfile -t known < <(settings_modes)
    refuse "$mode" "${known[@]}"
  fi
  settings="mode$mode"
fi
if [ -n "$settings" ]; then
  if [ ! -f "$bin/cfg/$settings.cfg" ]; then
    echo "run-player: there are no settings \"$settings\" in $bin/cfg" >&2
    exit 2
  fi
  cp "$bin/cfg/$settings.cfg" "$bin/demo.cfg"
fi
# The object as typed, from where it was typed.
object=()
if [ $# -gt 0 ]; then
  case "$1" in
    /* | "") object=("$1") ;;
    *) object=("$PWD/$1") ;;
  esac
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
fi
exec "$bin/player" "${object[@]}"
