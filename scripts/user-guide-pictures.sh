#!/usr/bin/env bash
# Pictures for the README's user guide: runs the screenshot script and keeps
# one picture of each main task in docs/ under a stable name.
#   scripts/user-guide-pictures.sh        (needs a build and xvfb-run)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shots=$(mktemp -d /tmp/sondel-guide.XXXXXX)
trap 'rm -rf "$shots"' EXIT
bash "$root/scripts/screenshots.sh" "$shots"
mkdir -p "$root/docs"
while read -r from to; do
  [ -f "$shots/$from" ] || { echo "user guide: $from was not made" >&2; exit 1; }
  cp "$shots/$from" "$root/docs/$to"
done <<'LIST'
page-receiver-32-slots-summary-full.png page-receiver.png
page-transmitter-in-alarm-full.png page-transmitter.png
page-data-selector-full.png page-data-selector.png
page-chart-three-days-full.png page-chart.png
page-template-full.png page-template.png
page-report-preview.png page-report.png
page-logging-full.png page-logging.png
LIST
echo "pictures in $root/docs"
