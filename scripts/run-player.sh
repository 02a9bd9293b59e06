#!/usr/bin/env bash
# Installs what is needed, builds the player (Release) and runs it on the
# bundled default data.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF -DZD_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" --target player -j"$(nproc)"
exec "$root/build/bin/player" "$@"
