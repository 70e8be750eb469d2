#!/usr/bin/env bash
# Builds pelm and runs every test (build/ unless another folder is given,
# with further CMake options after it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
"$top/scripts/build.sh" "$@"
cd "$build"
# No developer's own settings reach a test: the settings file is looked for
# in an empty folder of the run's own.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
ctest --output-on-failure -j "$(nproc)"
