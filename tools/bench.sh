#!/usr/bin/env bash
# Runs every benchmark program of a benchmark build: tools/bench.sh BUILD
set -euo pipefail
build=$1
found=0
for exe in "$build"/bench/bench_*; do
  [[ -x "$exe" ]] || continue
  found=1
  echo "== $(basename "$exe") =="
  "$exe"
done
((found)) || echo "No benchmark programs built yet."
