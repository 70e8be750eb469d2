#!/usr/bin/env bash
# Configures and builds pelm in build/ (or the folder given as $1, with
# further CMake options after it). The configure step runs when the folder
# has none yet and again, from a fresh cache, whenever the options differ
# from those it was last configured with here.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
shift || true
"$top/scripts/deps.sh"
stamp="$build/.pelm-build-options"
options=$(printf '%q\n' "$@")
if [ ! -f "$build/build.ninja" ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$options" ]; then
  fresh=()
  [ -f "$build/CMakeCache.txt" ] && fresh=(--fresh)
  rm -f "$stamp"
  cmake "${fresh[@]}" -S "$top" -B "$build" -G Ninja "$@" >/dev/null
  printf '%s' "$options" > "$stamp"
fi
cmake --build "$build"
