#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake pkg-config git ccache
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the system calls
  zlib1g-dev libdeflate-dev libjpeg62-turbo-dev libsdl2-dev libmpg123-dev librtmidi-dev libimgui-dev
  # OpenGL through Mesa (llvmpipe without a GPU; EGL for the headless driver)
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libgles-dev
  # fuzz targets: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # data and fixture generators: MP3 encoder, a second JPEG encoder and decoder
  lame imagemagick libjpeg-turbo-progs
  # a display for tests that want one, with the core X fonts SDL's message
  # boxes are drawn in (without them a box falls back to stderr alone)
  xvfb xauth xfonts-base
  # the X client library, for the tests that read what the X server holds,
  # and a window manager that keeps the EWMH lists (stacking, focus) there
  libx11-dev openbox
  # a sound server of their own for the tests of what is heard (null sinks,
  # recorded with parec), and for the sync benchmark its client library and
  # the load it runs beside
  pulseaudio pulseaudio-utils libpulse-dev stress-ng
  # a MIDI server of their own for the tests of live MIDI through a real
  # server (jackd1 installs beside the libjack that librtmidi-dev pulls in;
  # jackd2 would replace it) and its client library for the test's sender
  jackd1 libjack-dev
)

# One query for the whole list: a package dpkg does not know at all is
# left out of its answer, so it counts as missing.
installed=" $({ dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true; } |
  awk '$2 == "install" && $3 == "ok" && $4 == "installed" { printf "%s ", $1 }')"
missing=()
for p in "${packages[@]}"; do
  case "$installed" in *" $p "*) ;; *) missing+=("$p") ;; esac
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
