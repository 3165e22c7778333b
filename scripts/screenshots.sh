#!/usr/bin/env bash
# Pictures of the desktop program for review. Starts the service host with the
# logging engine stand-in on a free port and, under a virtual X server, the
# desktop program sondel (whole screen), then the picture program, which shows
# the window on each of its pages (758 x 512 and full screen), the tray menu and
# the dialogs. Everything it writes stays in a temporary folder and OUT.
#   scripts/screenshots.sh [OUT]      (default: BUILD/screenshots)
# BUILD is $SONDEL_BUILD_DIR, else build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SONDEL_BUILD_DIR:-$root/build}
bin=$build/bin
out=$(realpath -m "${1:-$build/screenshots}")
for program in sondel sondel_ui_screens sondeldatalog sondel-settings sondel-regsvr libSondelLoggerEngine.so; do
  [ -e "$bin/$program" ] || { echo "screenshots: $bin/$program is missing; build first" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 1; }

run=$(mktemp -d /tmp/sondel-screens.XXXXXX)
host_pid=
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  [ -n "${SONDEL_KEEP_RUN:-}" ] && { echo "run folder kept: $run"; return; }
  rm -rf "$run"
}
trap cleanup EXIT
mkdir -p "$run/registry" "$run/data" "$out"
export SONDEL_REGISTRY_DIR=$run/registry
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$bin/sondel-settings" put SystemPort "$port" >/dev/null
"$bin/sondel-settings" put ServiceIP 127.0.0.1 >/dev/null
"$bin/sondel-settings" put DocsPath "$run/data" >/dev/null
"$bin/sondel-settings" put ShowSplash false >/dev/null
"$bin/sondel-settings" set EngineConfig "$run/sondelengine.conf" >/dev/null
"$bin/sondel-regsvr" "$bin/libSondelLoggerEngine.so" >/dev/null
# The engine library, so the alarm page offers its web alarm mode.
if [ -e "$bin/libvelquistengine.so" ]; then "$bin/sondel-regsvr" "$bin/libvelquistengine.so" >/dev/null; fi

"$bin/sondeldatalog" >"$run/host.log" 2>&1 &
host_pid=$!
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
(exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "screenshots: service host did not start:" >&2; cat "$run/host.log" >&2; exit 1; }
echo "service host on port $port"

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -e
  bin=$1; out=$2
  "$bin/sondel" 2>"$out/sondel-stderr.txt" &
  sondel_pid=$!
  sleep 4
  "$bin/sondel_ui_screens" --screen "$out/sondel-at-start.png"
  kill "$sondel_pid"; wait "$sondel_pid" 2>/dev/null || true
  "$bin/sondel_ui_screens" --pages "$out"
' screens "$bin" "$out" 2> >(grep -v XDG_RUNTIME_DIR >&2)
# The web pages (web-*.png, desktop and phone widths) in headless Chromium.
if command -v chromium >/dev/null && [ -e "$bin/sondel-web" ]; then
  /usr/bin/python3 "$root/tests/tools/web/web_screenshots.py" "$bin" "$root" "$out"
else
  echo "screenshots: no web pictures (needs chromium, chromium-driver, python3-selenium and sondel-web)" >&2
fi
# The printed chart's page as a picture.
if [ -f "$out/chart-print.pdf" ]; then
  if command -v pdftoppm >/dev/null; then
    pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$out/chart-print.pdf" "$out/chart-print"
  else
    echo "screenshots: pdftoppm is missing (apt-get install poppler-utils): chart-print.pdf left as it is" >&2
  fi
fi
echo "screenshots in $out"
