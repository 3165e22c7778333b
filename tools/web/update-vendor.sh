#!/usr/bin/env bash
# Updates the vendored front-end libraries from the npm registry: uPlot (the
# charts of the pages) into tools/web/www/vendor/uplot/ and axe-core (used
# only by the browser test) into tests/tools/web/vendor/axe-core/, each with
# its licence and the version it came from.
#   tools/web/update-vendor.sh [UPLOT_VERSION] [AXE_VERSION]   (default: latest)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v npm >/dev/null || { echo "update-vendor: npm is missing (apt-get install npm)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fetch() {  # package version -> unpacked folder
  local tarball
  tarball=$(cd "$work" && npm pack --silent "$1@$2" | tail -n 1)
  mkdir -p "$work/$1"
  tar -xzf "$work/$tarball" -C "$work/$1"
  echo "$work/$1/package"
}

uplot=$(fetch uplot "${1:-latest}")
out=$root/tools/web/www/vendor/uplot
rm -rf "$out" && mkdir -p "$out"
cp "$uplot/dist/uPlot.iife.min.js" "$uplot/dist/uPlot.min.css" "$out/"
cp "$uplot/LICENSE" "$out/LICENSE.txt"
node -e 'console.log(require(process.argv[1]).version)' "$uplot/package.json" >"$out/VERSION.txt"

axe=$(fetch axe-core "${2:-latest}")
out=$root/tests/tools/web/vendor/axe-core
rm -rf "$out" && mkdir -p "$out"
cp "$axe/axe.min.js" "$out/"
cp "$axe/LICENSE" "$out/LICENSE.txt"
node -e 'console.log(require(process.argv[1]).version)' "$axe/package.json" >"$out/VERSION.txt"
echo "uPlot $(cat "$root/tools/web/www/vendor/uplot/VERSION.txt"), axe-core $(cat "$out/VERSION.txt")"
