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

# An answer left from an earlier run would change what purge does.
echo PURGE | debconf-communicate sondel >/dev/null 2>&1 || true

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
! grep -q recursive-privilege-change "$build/packages/lintian.txt" || fail "lintian: recursive-privilege-change"
! grep -q 'no-manual-page' "$build/packages/lintian.txt" || fail "a program has no manual page"

user=sondeltest
work=$(mktemp -d)
host_pid=
swap_pid=
canary=/etc/sondel-package-test-canary
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  [ -n "$swap_pid" ] && kill "$swap_pid" 2>/dev/null || true
  rm -f "$canary"
  # A failed run leaves nothing behind, its data included.
  echo "sondel sondel/purge-data boolean true" | debconf-set-selections 2>/dev/null || true
  getent passwd "$user" >/dev/null && userdel "$user" 2>/dev/null || true
  dpkg-query -W sondel >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq sondel >/dev/null 2>&1 || true
  echo PURGE | debconf-communicate sondel >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Mode, owner and group of the files a race could reach, outside the store.
modes() {
  find /etc /usr /var/lib /root -xdev \( -path /var/lib/sondel -o -path /var/lib/dpkg -o -path /var/lib/apt \
    -o -path /var/lib/sondel-components -o -path /var/lib/systemd -o -path /var/lib/ucf \) -prune \
    -o -printf '%m %u %g %p\n' 2>/dev/null | sort -k4
}

# Runs a command as the unit's user, with its environment and umask, on a
# read-only system but for the unit's writable folders, with a private /tmp,
# hidden homes, no new privileges and no capabilities: what the unit asks of
# systemd, as far as this machine allows without it (no system call filter).
run_confined() {
  unit=$1
  shift
  rw=$(sed -n 's/^ReadWritePaths=//p' "$unit" | tr ' ' '\n' | sed 's/^-//')
  unit_user=$(sed -n 's/^User=//p' "$unit")
  unit_umask=$(sed -n 's/^UMask=//p' "$unit")
  env_args=$(sed -n 's/^Environment="\(.*\)"$/\1/p' "$unit")
  # exec: the caller's $! is the service itself, so its signals reach it.
  exec unshare -m --propagation private sh -c '
    rw=$1 user=$2 mask=$3 env_args=$4
    shift 4
    for p in $rw; do [ -d "$p" ] && mount --bind "$p" "$p"; done
    mount -o remount,bind,ro /
    mount -t tmpfs -o mode=1777 tmpfs /tmp
    mount -t tmpfs -o mode=1777 tmpfs /var/tmp
    mount -t tmpfs -o ro tmpfs /home
    mount -t tmpfs -o ro tmpfs /root
    umask "$mask"
    exec setpriv --reuid="$user" --regid="$user" --init-groups --no-new-privs --bounding-set=-all --inh-caps=-all \
      env -i PATH=/usr/bin:/bin $env_args "$@"' confined "$rw" "$unit_user" "$unit_umask" "$env_args" "$@"
}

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
[ "$(stat -c '%U:%G %a' /var/lib/sondel-components)" = "root:root 755" ] ||
  fail "components folder: $(stat -c '%U:%G %a' /var/lib/sondel-components)"
[ "$(stat -c '%U %a' /var/lib/sondel-components/classes.json)" = "root 644" ] ||
  fail "component registry: $(stat -c '%U:%G %a' /var/lib/sondel-components/classes.json)"
[ ! -e /var/lib/sondel/registry/classes.json ] || fail "registrations left in the group's store"
[ -f /etc/pam.d/sondel ] || fail "no /etc/pam.d/sondel"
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
runuser -u sondel -- sondel-settings put SystemPort "$port" >/dev/null || {
  ls -la /var/lib/sondel /var/lib/sondel/registry /var/lib/sondel/audit >&2 || true
  fail "the service account cannot write the store"
}
printf 'scan_seconds 60\nhistory_days 1\nreceiver USB8-0417 1\ntx 1 1101 red Cold room\ntx 3 1103 th Office\n' \
  >"$work/engine.conf"
runuser -u sondel -- sh -c "cat >/var/lib/sondel/sondelengine.conf" <"$work/engine.conf"

step "service unit"
mkdir -p "$work/unit"
SONDEL_SYSTEMD_UNIT_DIR="$work/unit" sondeldatalog INSTALL SILENT || fail "sondeldatalog INSTALL"
unit="$work/unit/RFDataLogService.service"
cat "$unit"
systemd-analyze security --offline=yes "$unit" >"$work/exposure.txt" 2>&1 || true
exposure=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' "$work/exposure.txt")
echo "exposure: $exposure"
[ -n "$exposure" ] || { cat "$work/exposure.txt" >&2; fail "no exposure score"; }
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || { cat "$work/exposure.txt" >&2; fail "exposure $exposure above 2.0"; }

step "service host under the unit's restrictions"
run_confined "$unit" sondeldatalog >"$work/host.log" 2>&1 &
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

step "only root changes what root loads"
classes=/var/lib/sondel-components/classes.json
before=$(sha256sum "$classes")
if runuser -u "$user" -- sondel-regsvr /usr/lib/sondel/libvelquistengine.so >"$work/regsvr.txt" 2>&1; then
  fail "a group member registered a component"
fi
cat "$work/regsvr.txt"
grep -q "only root may register" "$work/regsvr.txt" || fail "sondel-regsvr does not say why"
runuser -u "$user" -- sh -c "echo {} >$classes" 2>/dev/null && fail "a group member wrote the component registry"
runuser -u "$user" -- sh -c "echo {} >/var/lib/sondel/registry/x.json && mv -f /var/lib/sondel/registry/x.json $classes" \
  2>/dev/null && fail "a group member replaced the component registry"
[ "$(sha256sum "$classes")" = "$before" ] || fail "the component registry changed"
# A library a member placed in the group's store is refused by name, even to root.
runuser -u "$user" -- cp /usr/lib/sondel/libvelquistengine.so /var/lib/sondel/registry/libmine.so
if sondel-regsvr /var/lib/sondel/registry/libmine.so >"$work/regsvr.txt" 2>&1; then fail "root registered a library from the group's store"; fi
cat "$work/regsvr.txt"
grep -q "/var/lib/sondel/registry" "$work/regsvr.txt" || fail "the refusal does not name the folder"
rm -f /var/lib/sondel/registry/libmine.so

step "reinstall while a group member swaps store files for links"
printf 'canary\n' >"$canary"
chmod 0600 "$canary"
modes >"$work/modes-before.txt"
# The loop runs as the member: its stop sign lies where the member can see it.
chmod 0711 "$work"
mkdir -m 0755 "$work/swap"
# shellcheck disable=SC2016
runuser -u "$user" -- sh -c '
  store=/var/lib/sondel/registry canary=$1 stop=$2
  while [ ! -e "$stop" ]; do
    for f in store.key machine.json machine.json.last-good machine.json.lock sondeldatalog.log; do
      mv -f "$store/$f" "$store/$f.aside" 2>/dev/null || continue
      ln -sfn "$canary" "$store/$f" 2>/dev/null
      mv -fT "$store/$f.aside" "$store/$f" 2>/dev/null
    done
  done' swap "$canary" "$work/swap/stop" &
swap_pid=$!
for _ in 1 2; do
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$deb" >"$work/reinstall.txt" 2>&1 ||
    { cat "$work/reinstall.txt" >&2; fail "reinstall during the link race"; }
done
touch "$work/swap/stop"
wait "$swap_pid" || true
swap_pid=
[ "$(stat -c '%U:%G %a' "$canary")" = "root:root 600" ] || fail "the canary changed: $(stat -c '%U:%G %a' "$canary")"
[ "$(cat "$canary")" = canary ] || fail "the canary was written"
modes >"$work/modes-after.txt"
# Lines gone from the list whose file is still there: its mode or owner changed.
changed=$(comm -23 "$work/modes-before.txt" "$work/modes-after.txt" | while read -r _ _ _ path; do
  if [ -e "$path" ]; then grep -F " $path" "$work/modes-after.txt" | head -1; fi
done)
[ -z "$changed" ] || fail "modes or owners changed outside the store: $changed"
dpkg-query -W -f='${Status}' sondel | grep -q "install ok installed" || fail "the package is not configured"
rm -f "$canary"

step "remove"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq sondel >/dev/null || fail "apt-get remove"
[ ! -e /usr/bin/sondel ] || fail "/usr/bin/sondel left after removal"
[ -d /var/lib/sondel ] || fail "removal (without purge) deleted /var/lib/sondel"

step "purge keeps the data by default"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq sondel >/dev/null || fail "apt-get purge"
ls /var/lib/sondel/data | grep -q . || fail "purge with the default answer deleted the data"
[ ! -e /var/lib/sondel/registry ] || fail "/var/lib/sondel/registry left after purge"
[ ! -e /var/lib/sondel-components ] || fail "/var/lib/sondel-components left after purge"
getent passwd sondel >/dev/null || fail "the account owning the kept data was deleted"

step "purge that deletes the data"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null || fail "install over kept data"
ls /var/lib/sondel/data | grep -q . || fail "installing again lost the kept data"
echo "sondel sondel/purge-data boolean true" | debconf-set-selections
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq sondel >/dev/null || fail "apt-get purge"
[ ! -e /var/lib/sondel ] || fail "/var/lib/sondel left after purge"
userdel "$user" 2>/dev/null || true
find / -xdev \( -path /proc -o -path /sys -o -path "$root" -o -path "$build" -o -path /tmp -o -path /work \) -prune \
  -o -iname '*sondel*' -print 2>/dev/null | sort >"$work/after.txt"
left=$(comm -13 "$work/before.txt" "$work/after.txt")
[ -z "$left" ] || fail "files left behind: $left"
! getent passwd sondel >/dev/null || fail "user sondel left after purge"
echo "package test passed"
