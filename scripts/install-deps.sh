#!/usr/bin/env bash
# Installs every Debian package the client, its simulator, tests and benchmarks need.
# Does nothing (and asks no package server) when they are all present already.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-private-dev qt6-qpa-plugins libgl-dev
  qt6-translations-l10n
  libcurl4-openssl-dev libssl-dev openssl curl
  libpcre2-dev
  zlib1g-dev libminizip-dev zip
  nettle-dev
  qtkeychain-qt6-dev
  libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libqrencode-dev libzbar-dev
  xvfb xauth
  desktop-file-utils lintian appstream
  fonts-droid-fallback
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
