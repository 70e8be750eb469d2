#!/usr/bin/env bash
# Configures (once) and builds pelm in build/ (or the folder given as $1,
# with further CMake options after it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
shift || true
"$top/scripts/deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja "$@" >/dev/null
fi
cmake --build "$build"
