#!/usr/bin/env bash
# Installs the Debian packages the suite needs; quiet when they are all there.
set -euo pipefail
PKGS=(build-essential cmake ninja-build clang clang-format libclang-rt-14-dev
      qt6-base-dev qt6-httpserver-dev qt6-websockets-dev libqcustomplot-dev
      libquazip1-qt6-dev qt6-svg-dev libxkbcommon-dev libgtest-dev libgmock-dev libbenchmark-dev
      libcurl4-openssl-dev libssl-dev xvfb xauth poppler-utils python3 python3-aiosmtpd openssl
      libsmbclient-dev libpam0g-dev samba dpkg-dev lintian desktop-file-utils adduser
      libpq-dev postgresql libcrypt-dev chromium chromium-driver python3-selenium help2man)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root: apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
