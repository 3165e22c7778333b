#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# Warnings are errors here: a build that warns does not pass.
"$root/scripts/build.sh" -DSONDEL_WERROR=ON
build=${SONDEL_BUILD_DIR:-$root/build}
export QT_QPA_PLATFORM=offscreen

# Tests keep to their own folders. A store or trail one left in the
# installed layout's place (as root, CI's user) would later be taken for the
# package's own: it is named here and cleared, unless it was there before or
# the package is installed.
system_state=(/var/lib/sondel /var/lib/sondel-components)
existed=()
for p in "${system_state[@]}"; do [ -e "$p" ] && existed+=("$p"); done

cd "$build"
status=0
ctest --output-on-failure -j"$(nproc)" --timeout 300 || status=$?
if ! dpkg-query -W -f='${Status}' sondel 2>/dev/null | grep -q "install ok installed"; then
  for p in "${system_state[@]}"; do
    [ -e "$p" ] || continue
    [[ " ${existed[*]-} " == *" $p "* ]] && continue
    echo "test.sh: WARNING: a test wrote $p, the installed layout's folder; removing it:" >&2
    ls -laR "$p" >&2 || true
    rm -rf "$p"
  done
fi
exit "$status"
