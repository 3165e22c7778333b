#!/usr/bin/env bash
# Installs what is missing, builds, and runs the suite on its embedded default:
# the service host with the simulated logging engine, and the desktop program
# connected to it. Everything it writes stays under build/run/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build=${SONDEL_BUILD_DIR:-$root/build}
bin=$build/bin
run=$build/run
mkdir -p "$run/registry" "$run/data" "$run/logs"
export SONDEL_REGISTRY_DIR=$run/registry
exec "$root/scripts/run-suite.sh" "$bin" "$run"
