#!/usr/bin/env bash
# Builds pelm and starts it in a data directory (./run unless one is given);
# a directory without Manager.MDB gets the one this build made. Further
# arguments go to pelm (options, then A, N, V or a name).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$top/run}
shift || true
"$top/scripts/build.sh"
mkdir -p "$data"
exec "$top/build/bin/pelm" --dir "$data" "$@"
