#!/usr/bin/env bash
# Builds the client and starts it against the platform simulator, which runs
# inside the client on loopback. The demo accounts are printed on start.
# Usage: scripts/run-demo.sh            (build directory: build/default)
#        LANXI_BUILD_DIR=build/x scripts/run-demo.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${LANXI_BUILD_DIR:-build/default}"
bash scripts/install-deps.sh
cmake --preset default -B "$build_dir"
cmake --build "$build_dir" --target lanxi-client -j "$(nproc)"
exec "$build_dir/src/app/lanxi-client" --demo "$@"
