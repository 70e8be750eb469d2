#!/usr/bin/env bash
# Installs the Debian packages that building and testing pelm need, when any
# is missing. Uses sudo only when not run as root; does nothing slow when all
# are in place.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libsqlite3-dev libncurses-dev
          libgtest-dev libgmock-dev libbenchmark-dev tmux sqlite3
          libical-dev python3-icalendar python3-vobject calcurse abook)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
