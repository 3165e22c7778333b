#!/usr/bin/env bash
# scripts/build.sh must exit with the build's own status, whatever its output
# filter finds to print. A stand-in cmake plays the build.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build"
touch "$work/build/build.ninja"   # configured already: only the build step runs

failures=0
check() { # name, stand-in body, expected exit status
  printf '#!/bin/sh\n%s\n' "$2" >"$work/bin/cmake"
  chmod +x "$work/bin/cmake"
  PATH="$work/bin:$PATH" SONDEL_BUILD_DIR="$work/build" bash "$root/scripts/build.sh" >"$work/out" 2>&1
  local got=$?
  if [ "$got" -ne "$3" ]; then
    echo "FAIL $1: exit $got, expected $3"; cat "$work/out"; failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

check "compile error"            'echo "error: broken"; exit 1'                     1
check "failure with no output"   'exit 2'                                           2
check "failure after progress"   'echo "[1/2] Building x"; echo "[2/2] Linking"; exit 1' 1
check "success, only progress"   'echo "[1/1] Linking x"; exit 0'                   0
check "success with a warning"   'echo "warning: unused"; exit 0'                   0
# test.sh stops at a failed build instead of testing stale binaries.
printf '#!/bin/sh\necho "error: broken"; exit 1\n' >"$work/bin/cmake"
if PATH="$work/bin:$PATH" SONDEL_BUILD_DIR="$work/build" \
   bash -c 'set -e; bash "$0/scripts/build.sh"; echo reached-tests' "$root" >"$work/out" 2>&1 ||
   ! grep -q reached-tests "$work/out"; then
  echo "ok   a caller under set -e stops"
else
  echo "FAIL a caller under set -e went on"; failures=$((failures + 1))
fi
exit "$failures"
