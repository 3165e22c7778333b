#!/usr/bin/env bash
# Starts the suite built in BIN with every bit of state kept in RUN: the
# settings (SONDEL_REGISTRY_DIR, set by the caller), the data and log folders,
# and the configuration of the simulated logging engine. Stops on Ctrl-C.
#   SONDEL_PORT   service port (default 2112)
set -euo pipefail
bin=$1; run=$2
port=${SONDEL_PORT:-2112}
settings() { "$bin/sondel-settings" "$@"; }

echo "Sondel: programs in $bin, settings in ${SONDEL_REGISTRY_DIR:-the default registry}"
mkdir -p "$run/data" "$run/logs" "$run/engine"

# Hermetic folders and the service address, all under the run folder.
settings put DocsPath "$run/data"
settings put LogsPath "$run/logs"
settings put ServiceIP localhost
settings put SystemPort "$port"
settings set EngineConfig "$run/engine/sondelengine.conf"

# The logging engine is a component: register it, as an installer would.
"$bin/sondel-regsvr" "$bin/libSondelLoggerEngine.so" >/dev/null

host_pid=
stop_all() {
  trap - INT TERM EXIT
  if [ -n "$host_pid" ] && kill -0 "$host_pid" 2>/dev/null; then
    echo "Stopping the Sondel Data Service..."
    kill -TERM "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
}
trap stop_all INT TERM EXIT

log="$run/logs/sondeldatalog.log"
: >"$log"
"$bin/sondeldatalog" >>"$log" 2>&1 &
host_pid=$!

# The first start writes a week of history; wait until the service answers.
echo "Starting the Sondel Data Service (simulated receivers; first start writes history)..."
for _ in $(seq 1 600); do
  if grep -q "Sondel Data Service started" "$log"; then break; fi
  if ! kill -0 "$host_pid" 2>/dev/null; then
    echo "The Sondel Data Service did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.5
done
grep -q "Sondel Data Service started" "$log" || { echo "The service did not answer in time; see $log" >&2; exit 1; }

cat <<TEXT
Sondel Data Service running on port $port (pid $host_pid), log: $log
  data files:    $run/data
  receivers:     $run/engine/sondelengine.conf (edit, then: sondelctl tx ANY reload 0)
Talk to it from another shell, with the same settings folder:
  export SONDEL_REGISTRY_DIR=${SONDEL_REGISTRY_DIR:-}
  $bin/sondelctl status
  $bin/sondelctl receivers
  $bin/sondelctl raw USB8-0417
  $bin/sondelctl files
  $bin/sondelctl stop | start
Press Ctrl-C to stop.
TEXT

# The desktop program on this service when there is a display (otherwise how to see it).
"$(dirname "$0")/run-desktop.sh" "$bin" &
desktop_pid=$!
trap 'kill "$desktop_pid" 2>/dev/null || true; stop_all' INT TERM EXIT

wait "$host_pid"
