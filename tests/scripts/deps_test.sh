#!/bin/bash
# scripts/deps.sh run by a user who is not root, with every package
# missing: without sudo it says what to install and how, and exits 1,
# running nothing; with sudo it installs through it. The user, the package
# database and sudo are stand-ins in a search path of their own.
set -u
deps=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir "$bin"
ln -s "$(command -v bash)" "$bin/bash"
ln -s "$(command -v grep)" "$bin/grep"
printf '#!%s\necho 1000\n' "$(command -v bash)" > "$bin/id"
printf '#!%s\nexit 1\n' "$(command -v bash)" > "$bin/dpkg-query"
chmod +x "$bin/id" "$bin/dpkg-query"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

PATH=$bin "$bin/bash" "$deps" > "$work/out" 2> "$work/err"
status=$?
[ "$status" -eq 1 ] || fail "without sudo the status is $status, not 1"
[ -s "$work/out" ] && fail "without sudo something went to standard output: $(cat "$work/out")"
grep -q "^These Debian packages are needed and missing: g++ cmake .* man-db .*abook$" "$work/err" ||
  fail "the missing packages are not named: $(cat "$work/err")"
grep -q "apt-get install g++ cmake" "$work/err" || fail "how to install them is not said: $(cat "$work/err")"

printf '#!%s\necho "$*" >> %s/sudo.log\n' "$(command -v bash)" "$work" > "$bin/sudo"
chmod +x "$bin/sudo"
PATH=$bin "$bin/bash" "$deps" > "$work/out" 2> "$work/err"
status=$?
[ "$status" -eq 0 ] || fail "with sudo the status is $status, not 0: $(cat "$work/err")"
grep -q "^apt-get update -qq$" "$work/sudo.log" || fail "apt-get update did not go through sudo"
grep -q "^env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends g++ cmake" \
  "$work/sudo.log" || fail "apt-get install did not go through sudo: $(cat "$work/sudo.log")"

[ "$failures" -eq 0 ] || exit 1
echo "deps.sh: without sudo it tells what to install; with sudo it installs through it"
