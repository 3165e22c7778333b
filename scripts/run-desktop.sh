#!/usr/bin/env bash
# Runs the desktop program sondel from BIN against the logging service the
# settings name, in the foreground (closing or quitting it returns). Without a
# display it says how to see it instead of failing.
#   scripts/run-desktop.sh BIN
set -euo pipefail
bin=$1
if [ ! -x "$bin/sondel" ]; then
  echo "Desktop program not built ($bin/sondel is missing)."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display for the desktop program. To run it on a virtual X server:"
  echo "  SONDEL_REGISTRY_DIR=${SONDEL_REGISTRY_DIR:-<registry folder>} xvfb-run -a $bin/sondel"
  echo "or save pictures of its pages with: scripts/screenshots.sh"
  exit 0
fi
echo "Starting the desktop program (service $("$bin/sondel-settings" show ServiceIP))"
exec "$bin/sondel"
