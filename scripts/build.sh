#!/usr/bin/env bash
# Configures and builds the suite in build/ (or $SONDEL_BUILD_DIR).
# Exits with the build's own status: progress lines are filtered out, and grep
# finding nothing to print must not hide (or fake) the outcome.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SONDEL_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "$@" >/dev/null
fi
set +e
cmake --build "$build" -- -j"$(nproc)" | grep -vE '^\[[0-9]+/[0-9]+\] '
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  echo "build failed (status $status) in $build" >&2
fi
exit "$status"
