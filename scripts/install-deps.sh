#!/usr/bin/env bash
# Installs the Debian packages the project needs, and never removes or
# replaces one: every install runs with apt-get's --no-remove, so a package
# that would take another's place is refused, said in one line, and nothing
# changes. Quiet when everything is already there.
#
#   scripts/install-deps.sh            what the player needs to build, make
#                                      its default data and run (the run command)
#   scripts/install-deps.sh --tests    that and what the tests, benchmarks and
#                                      fuzz targets add (the test command)
#   scripts/install-deps.sh --list [--tests]      the packages it would ask
#                                      for on this machine, one a line
#   scripts/install-deps.sh --simulate [--tests]  apt-get's simulation of
#                                      installing them (apt-get -s), nothing done
#
# The servers of the tests are the machine's own where it has them: its JACK
# (jackd2 or jackd1; Debian's jackd2 where neither is there) and its
# PulseAudio-protocol server (pulseaudio, or PipeWire's pipewire-pulse where
# PipeWire is installed; pulseaudio only where neither is). The JACK client
# library the player links is the one of that JACK.
#
# ZD_DPKG_ADMINDIR names the dpkg database the decision reads (default
# /var/lib/dpkg): the script test's fake machines.
set -euo pipefail

tests=0
action=install
for argument in "$@"; do
  case "$argument" in
    --tests) tests=1 ;;
    --list) action=list ;;
    --simulate) action=simulate ;;
    *)
      echo "install-deps: unknown argument \"$argument\" (--tests, --list, --simulate)" >&2
      exit 2
      ;;
  esac
done
admindir="${ZD_DPKG_ADMINDIR:-/var/lib/dpkg}"

# The player: build, default data, run.
player_packages=(
  # toolchain and build
  build-essential cmake pkg-config git ccache
  # libraries the player calls
  zlib1g-dev libdeflate-dev libjpeg62-turbo-dev libsdl2-dev libmpg123-dev librtmidi-dev libimgui-dev
  # its sound through a PulseAudio-protocol server, where one runs
  libpulse-dev
  # OpenGL through Mesa (llvmpipe without a GPU; EGL for the headless driver);
  # libopengl-dev holds libOpenGL.so, CMake's OpenGL::OpenGL, which none of
  # the others brings on a fresh machine
  libgl-dev libopengl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libgles-dev
  # the default data's music encoder
  lame
)

# What the tests add.
test_packages=(
  # the tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # fuzz targets: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # fixture generators: a second JPEG encoder and decoder
  imagemagick libjpeg-turbo-progs
  # a display for tests that want one, with the core X fonts SDL's message
  # boxes are drawn in (without them a box falls back to stderr alone)
  xvfb xauth xfonts-base
  # the X client library, for the tests that read what the X server holds,
  # and a window manager that keeps the EWMH lists (stacking, focus) there
  libx11-dev openbox
  # the load the sync benchmark runs beside
  stress-ng
  # a sound server's own tools: null sinks, recorded with parec
  pulseaudio-utils
)

# Packages of the list that dpkg holds installed, one a line: one query for
# the whole list (a package dpkg does not know at all is left out of its answer).
installed_of() {
  { dpkg-query --admindir="$admindir" -W -f='${Package} ${Status}\n' "$@" 2>/dev/null || true; } |
    awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }'
}

has() { [ -n "$(installed_of "$@")" ]; }

# The JACK the machine has (jackd1's library is libjack0, jackd2's
# libjack-jackd2-0; the two replace each other), else Debian's default.
if has jackd1 libjack0; then
  jack_server=jackd1 jack_library=libjack-dev
else
  jack_server=jackd2 jack_library=libjack-jackd2-dev
fi
# librtmidi-dev takes either libjack; named here, apt would pick jackd1's.
player_packages+=("$jack_library")
test_packages+=("$jack_server")

# The PulseAudio-protocol server the machine has.
if has pulseaudio; then
  test_packages+=(pulseaudio)
elif has pipewire pipewire-pulse; then
  test_packages+=(pipewire pipewire-pulse wireplumber)
else
  test_packages+=(pulseaudio)
fi

packages=("${player_packages[@]}")
if [ "$tests" = 1 ]; then packages+=("${test_packages[@]}"); fi

if [ "$action" = install ] && [ "$admindir" != /var/lib/dpkg ]; then
  echo "install-deps: ZD_DPKG_ADMINDIR only serves --list and --simulate" >&2
  exit 2
fi
if [ "$action" = list ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

installed=" $(installed_of "${packages[@]}" | tr '\n' ' ')"
missing=()
for p in "${packages[@]}"; do
  case "$installed" in *" $p "*) ;; *) missing+=("$p") ;; esac
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

apt_options=(--no-install-recommends --no-remove)
if [ "$action" = simulate ]; then
  exec apt-get install -s "${apt_options[@]}" -o "Dir::State::status=$admindir/status" "${missing[@]}"
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# apt's plan goes to a file, its errors to the terminal; a refused plan is
# said in one line with what it would have removed.
plan="$(mktemp)"
trap 'rm -f "$plan"' EXIT
if $SUDO apt-get install -y -q "${apt_options[@]}" "${missing[@]}" >"$plan"; then
  exit 0
fi
removed="$(awk '/^The following packages will be REMOVED:/ { on = 1; next } on && /^  / { printf "%s", $0; next } { on = 0 }' "$plan" |
  xargs)"
if [ -n "$removed" ]; then
  echo "install-deps: stopped, nothing installed: installing ${missing[*]} would remove $removed" \
    "(remove nothing for this project; install what it needs by hand or on another machine)" >&2
else
  cat "$plan" >&2
  echo "install-deps: apt-get could not install ${missing[*]} (its messages above)" >&2
fi
exit 1
