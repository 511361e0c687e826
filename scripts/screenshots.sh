#!/usr/bin/env bash
# Renders the login window and the service hall into docs/login.png and
# docs/hall.png on Qt's offscreen platform (no display needed): the client
# starts the simulator, logs in with a demo account and saves both windows.
# Usage: scripts/screenshots.sh [output-dir]   (default: docs)
#        LANXI_BUILD_DIR=build/x scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${LANXI_BUILD_DIR:-build/default}"
out_dir="${1:-docs}"
bash scripts/install-deps.sh
cmake --preset default -B "$build_dir"
cmake --build "$build_dir" --target lanxi-client -j "$(nproc)"
mkdir -p "$out_dir"
# A throw-away home so the run touches no real settings or keychain.
tmp_home="$(mktemp -d)"
trap 'rm -rf "$tmp_home"' EXIT
HOME="$tmp_home" XDG_DATA_HOME="$tmp_home/data" XDG_CONFIG_HOME="$tmp_home/config" \
  QT_QPA_PLATFORM=offscreen "$build_dir/src/app/lanxi-client" --screenshot "$out_dir"
echo "screenshots: $out_dir/login.png $out_dir/register.png $out_dir/register-developer.png $out_dir/recover.png $out_dir/hall.png"
