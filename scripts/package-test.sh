#!/usr/bin/env bash
# Builds the Debian package, installs it, runs the installed programs as the
# service account and as a member of its group, then removes and purges it
# and checks that nothing is left behind. Needs root (CI runs as root); the
# package is also checked with lintian.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SONDEL_BUILD_DIR:-$root/build}
if [ "$(id -u)" -ne 0 ]; then
  echo "package test skipped: it installs a package and needs root" >&2
  exit 0
fi
if dpkg-query -W -f='${Status}' sondel 2>/dev/null | grep -q "install ok installed"; then
  echo "package test: sondel is installed on this machine already; not touching it" >&2
  exit 1
fi

# The installed defaults, not a test's or the run command's folders.
unset SONDEL_REGISTRY_DIR SONDEL_APP_DIR SONDEL_STORE_KEY_FILE

step() { printf '== %s\n' "$*"; }
fail() { printf 'package test FAILED: %s\n' "$*" >&2; exit 1; }

step "package"
cmake -S "$root" -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -- -j"$(nproc)" >/dev/null
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/packages/sondel_*.deb)
echo "$deb"

step "lintian"
lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" | tee "$build/packages/lintian.txt" || fail "lintian reports errors"
! grep -q 'no-manual-page' "$build/packages/lintian.txt" || fail "a program has no manual page"

user=sondeltest
work=$(mktemp -d)
host_pid=
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  getent passwd "$user" >/dev/null && userdel "$user" 2>/dev/null || true
  dpkg-query -W sondel >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq sondel >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

find / -xdev \( -path /proc -o -path /sys -o -path "$root" -o -path "$build" -o -path /tmp -o -path /work \) -prune \
  -o -iname '*sondel*' -print 2>/dev/null | sort >"$work/before.txt"

step "install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null || fail "apt-get install"
dpkg -L sondel | sort >"$build/packages/installed-files.txt"
desktop-file-validate /usr/share/applications/sondel.desktop /etc/xdg/autostart/sondel-autostart.desktop ||
  fail "desktop entries do not validate"
for p in $(dpkg -L sondel | grep '^/usr/bin/'); do
  [ -f "/usr/share/man/man1/$(basename "$p").1.gz" ] || fail "no manual page for $p"
done
for size in 16 22 24 32 48 64 128 256; do
  [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/sondel.png" ] || fail "no ${size}x${size} icon"
done
[ -f /usr/share/icons/hicolor/scalable/apps/sondel.svg ] || fail "no scalable icon"
getent passwd sondel >/dev/null || fail "no system user sondel"
[ "$(stat -c '%G %a' /var/lib/sondel/registry)" = "sondel 2775" ] || fail "store folder: $(stat -c '%U:%G %a' /var/lib/sondel/registry)"
for lib in libSondelLoggerEngine.so libsondelutility.so libvelquistengine.so; do
  [ -f /usr/lib/sondel/$lib ] || fail "missing /usr/lib/sondel/$lib"
done
for p in sondel sondeldatalog sondelctl drc sondel-settings; do
  readelf -d "/usr/bin/$p" | grep -q 'RUNPATH.*\$ORIGIN/../lib/sondel' || fail "$p has no RUNPATH"
done

step "installed programs"
[ "$(sondel-settings mode)" = 1 ] || fail "sondel-settings mode: $(sondel-settings mode)"
drc --version >/dev/null || fail "drc --version"
[ "$(sondel-settings get DocsPath)" = /var/lib/sondel/data ] || fail "DocsPath: $(sondel-settings get DocsPath)"
[ -f /usr/share/sondel/templates/"Sondel Data.xlsx" ] || fail "templates not installed"
[ -f /usr/share/sondel/help/main.html ] || fail "help pages not installed"

# A short history keeps the first start quick.
port=$((20000 + RANDOM % 20000))
runuser -u sondel -- sondel-settings put SystemPort "$port" >/dev/null || fail "the service account cannot write the store"
printf 'scan_seconds 60\nhistory_days 1\nreceiver USB8-0417 1\ntx 1 1101 red Cold room\ntx 3 1103 th Office\n' \
  >"$work/engine.conf"
runuser -u sondel -- sh -c "cat >/var/lib/sondel/sondelengine.conf" <"$work/engine.conf"

step "service host as the service account"
runuser -u sondel -- sondeldatalog >"$work/host.log" 2>&1 &
host_pid=$!
for _ in $(seq 1 240); do
  grep -q "Sondel Data Service started" "$work/host.log" && break
  kill -0 "$host_pid" 2>/dev/null || { cat "$work/host.log" >&2; fail "the service host ended"; }
  sleep 0.5
done
grep -q "Sondel Data Service started" "$work/host.log" || { cat "$work/host.log" >&2; fail "the service did not start"; }

step "sondelctl as a member of the group"
useradd --no-create-home --groups sondel --shell /bin/sh "$user"
runuser -u "$user" -- sondelctl receivers >"$work/receivers.txt" || { cat "$work/receivers.txt" >&2; fail "sondelctl receivers"; }
cat "$work/receivers.txt"
[ -s "$work/receivers.txt" ] || fail "no receivers listed"
ls /var/lib/sondel/data | grep -q . || fail "no data written"
kill -TERM "$host_pid"
wait "$host_pid" || true
host_pid=

step "remove"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq sondel >/dev/null || fail "apt-get remove"
[ ! -e /usr/bin/sondel ] || fail "/usr/bin/sondel left after removal"
[ -d /var/lib/sondel ] || fail "removal (without purge) deleted /var/lib/sondel"

step "purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq sondel >/dev/null || fail "apt-get purge"
[ ! -e /var/lib/sondel ] || fail "/var/lib/sondel left after purge"
userdel "$user" 2>/dev/null || true
find / -xdev \( -path /proc -o -path /sys -o -path "$root" -o -path "$build" -o -path /tmp -o -path /work \) -prune \
  -o -iname '*sondel*' -print 2>/dev/null | sort >"$work/after.txt"
left=$(comm -13 "$work/before.txt" "$work/after.txt")
[ -z "$left" ] || fail "files left behind: $left"
! getent passwd sondel >/dev/null || fail "user sondel left after purge"
echo "package test passed"
