#!/usr/bin/env bash
# Installs the Debian packages that building, testing and packaging pelm
# need, when any is missing; does nothing slow when all are in place. Runs
# apt-get as root, or through sudo for another user; a user who has
# neither is told what to install, and the script exits 1.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libsqlite3-dev libncurses-dev
          libgtest-dev libgmock-dev libbenchmark-dev tmux sqlite3 python3
          dpkg-dev file man-db
          libical-dev libicu-dev python3-icalendar python3-vobject
          radicale vdirsyncer khal khard calcurse abook)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    {
      echo "These Debian packages are needed and missing: ${missing[*]}"
      echo "Install them as root, for example with:"
      echo "  su -c 'apt-get update && apt-get install ${missing[*]}'"
      echo "and run this script again."
    } >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
