#!/usr/bin/env bash
# Builds pelm and runs every test (build/ unless another folder is given,
# with further CMake options after it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
"$top/scripts/build.sh" "$@"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
