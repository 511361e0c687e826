#!/usr/bin/env bash
# Renders every window of the client and every page of the service hall into
# PNG files on Qt's offscreen platform (no display needed): the client starts
# the simulator, logs in with a demo account and saves each window.
# Usage: scripts/screenshots.sh [output-dir] [text-scale]   (default: docs 1)
#        scripts/screenshots.sh /tmp/shots 1.25   (the desktop's 125 % text scaling)
#        LANXI_BUILD_DIR=build/x scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${LANXI_BUILD_DIR:-build/default}"
out_dir="${1:-docs}"
text_scale="${2:-1}"
bash scripts/install-deps.sh
cmake --preset default -B "$build_dir"
cmake --build "$build_dir" --target lanxi-client -j "$(nproc)"
mkdir -p "$out_dir"
# A throw-away home so the run touches no real settings or keychain.
tmp_home="$(mktemp -d)"
trap 'rm -rf "$tmp_home"' EXIT
HOME="$tmp_home" XDG_DATA_HOME="$tmp_home/data" XDG_CONFIG_HOME="$tmp_home/config" \
  QT_QPA_PLATFORM=offscreen "$build_dir/src/app/lanxi-client" --screenshot "$out_dir" --text-scale "$text_scale"
echo "screenshots: $(cd "$out_dir" && ls ./*.png | tr '\n' ' ')"
