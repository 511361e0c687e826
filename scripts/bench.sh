#!/usr/bin/env bash
# Builds and runs the benchmarks (Google Benchmark) with the default preset.
# Usage: scripts/bench.sh [bench_name ...]   (default: every bench_* executable)
# BUILD_DIR picks another build folder (default build/default).
# Each benchmark prints its own comparison lines (ratios, peak memory) after its table.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build/default}"
bash scripts/install-deps.sh
cmake --preset default -B "$build" -DLANXI_WITH_BENCH=ON >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" -j "$(nproc)" --target "$@"
  names=("$@")
else
  cmake --build "$build" -j "$(nproc)"
  names=()
  for f in "$build"/bench/bench_*; do
    [ -f "$f" ] && [ -x "$f" ] && names+=("$(basename "$f")")
  done
fi
status=0
for n in "${names[@]}"; do
  echo "== $n"
  QT_QPA_PLATFORM=offscreen "$build/bench/$n" || status=1
done
exit $status
