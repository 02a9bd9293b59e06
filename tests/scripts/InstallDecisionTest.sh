#!/usr/bin/env bash
# scripts/install-deps.sh's package decision on machines of its own: fake
# dpkg databases, each holding what apt would install from nothing for a
# machine's kind (bare; Debian's JACK, jackd2; the older jackd1; a PipeWire
# desktop's sound), read by the script's --list and --simulate
# (ZD_DPKG_ADMINDIR), with apt-get's simulation against the real package
# lists. On each machine neither command's install would remove or replace
# a package, each server is the machine's own, and the run command's list
# holds no test-only package. Skipped (77) without apt's package lists.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
script="$root/scripts/install-deps.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! apt-cache show jackd2 pipewire-pulse >/dev/null 2>&1; then
  echo "skipped: apt's package lists do not hold jackd2 and pipewire-pulse (apt-get update)"
  exit 77
fi

# A dpkg database holding what apt would install on an empty machine for
# the packages named: each as "install ok installed" at that version.
machine() {
  local dir="$scratch/$1"
  shift
  mkdir -p "$dir/updates" "$dir/info"
  : >"$dir/status"
  if [ $# -eq 0 ]; then return; fi
  local versions
  versions="$(apt-get install -s --no-install-recommends -o "Dir::State::status=$dir/status" "$@" |
    awk '/^Inst / { print $2 "=" substr($3, 2) }')"
  # shellcheck disable=SC2086
  apt-cache show $versions |
    awk '/^Package: / { print; print "Status: install ok installed"; next }
         /^(Filename|Size|MD5sum|SHA1|SHA256|SHA512|Description-md5):/ { next } { print }' >"$dir/status"
  if ! dpkg-query --admindir="$dir" -W >/dev/null; then fail "the fake machine $dir does not read"; fi
}

machine bare
machine jackd2 jackd2
machine jackd1 jackd1
machine pipewire pipewire pipewire-pulse wireplumber

# Packages only the tests need: none may be on the run command's list, nor
# be pulled in by it.
test_only=(googletest libgtest-dev libgmock-dev libbenchmark-dev clang imagemagick xvfb openbox stress-ng
  pulseaudio pulseaudio-utils pipewire-pulse wireplumber jackd1 jackd2)

# The package list of a machine (with "--tests": the test command's).
list() {
  local dir="$scratch/$1"
  shift
  ZD_DPKG_ADMINDIR="$dir" bash "$script" --list "$@" | tr '\n' ' '
}

# apt's simulation of the install on a machine: it must succeed, removing
# nothing; prints the packages it would install.
simulate() {
  local name="$1" out
  shift
  if ! out="$(ZD_DPKG_ADMINDIR="$scratch/$name" bash "$script" --simulate "$@" 2>&1)"; then
    fail "$name $*: apt-get refused the install: $(grep -E '^E:|REMOVED' <<<"$out" | xargs)"
  fi
  if grep -q '^Remv ' <<<"$out"; then fail "$name $*: would remove $(awk '/^Remv / { print $2 }' <<<"$out" | xargs)"; fi
  awk '/^Inst / { print $2 }' <<<"$out" | tr '\n' ' '
}

contains() { case " $1 " in *" $2 "*) return 0 ;; *) return 1 ;; esac }

for name in bare jackd2 jackd1 pipewire; do
  player="$(list "$name")"
  everything="$(list "$name" --tests)"
  player_installs="$(simulate "$name")"
  simulate "$name" --tests >/dev/null
  for p in "${test_only[@]}"; do
    if contains "$player" "$p"; then fail "$name: the run command's list holds the test-only $p"; fi
    if contains "$player_installs" "$p"; then fail "$name: the run command's install pulls in the test-only $p"; fi
  done
  case "$name" in
    jackd1) jack=jackd1 library=libjack-dev ;;
    *) jack=jackd2 library=libjack-jackd2-dev ;;
  esac
  contains "$everything" "$jack" || fail "$name: the tests' JACK is not $jack: $everything"
  contains "$player" "$library" || fail "$name: the player's libjack is not $library: $player"
  if [ "$name" = pipewire ]; then
    contains "$everything" pipewire-pulse || fail "$name: the tests' sound server is not pipewire-pulse"
    ! contains "$everything" pulseaudio || fail "$name: pulseaudio would come in beside pipewire-pulse"
  else
    contains "$everything" pulseaudio || fail "$name: the tests' sound server is not pulseaudio"
  fi
done

# A fake database serves the decision only, never a real install.
if ZD_DPKG_ADMINDIR="$scratch/bare" bash "$script" >/dev/null 2>&1; then
  fail "an install on a fake machine's database was not refused"
fi

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "the install decision removes nothing on the bare, jackd2, jackd1 and PipeWire machines"
