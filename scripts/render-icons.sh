#!/usr/bin/env bash
# Renders the application icon's PNG sizes of the hicolor theme from its
# drawings: packaging/icons/sondel-small.svg for 16 to 32 pixels (drawn on
# that grid), sondel.svg for 48 and up. Run after changing a drawing and
# commit the PNGs. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 22 24 32 48 64 128 256; do
  source=sondel.svg
  [ "$size" -le 32 ] && source=sondel-small.svg
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$source" -o "hicolor/${size}x${size}/apps/sondel.png"
done
