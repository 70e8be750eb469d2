#!/usr/bin/env bash
# Builds pelm and starts it in a data directory (./run unless one is given),
# placing the shipped Manager.MDB there when the directory has none.
# Further arguments go to pelm (A, N, V or a name).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$top/run}
shift || true
"$top/scripts/build.sh"
mkdir -p "$data"
if ! ls "$data" | grep -qi '^manager\.mdb$'; then
  cp "$top/build/share/pelm/Manager.MDB" "$data/Manager.MDB"
fi
cd "$data"
exec "$top/build/bin/pelm" "$@"
