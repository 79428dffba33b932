#!/usr/bin/env bash
# Runs every benchmark program of a benchmark build, each to the end, and ends with one table of
# every case against its peer or floor and the goal it is held to.
# Usage: tools/bench.sh BUILD [GOOGLE_BENCHMARK_FLAGS...]
# The flags go to every program; `--benchmark_min_time=0.01 --benchmark_repetitions=1` runs each
# benchmark once, briefly (a check that they all still run; its figures mean nothing).
# Exits non-zero when a program failed.
set -euo pipefail
build=$1
shift

summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
export VEXIL_BENCH_SUMMARY=$summary

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "Load average at the start: $(load)"
found=0
failed=()
for exe in "$build"/bench/bench_*; do
  # Build folders such as bench_flare_autogen lie beside the programs.
  [[ -f "$exe" && -x "$exe" ]] || continue
  found=1
  name=$(basename "$exe")
  echo
  echo "== $name =="
  status=0
  "$exe" "$@" || status=$?
  ((status == 0)) || { echo "$name failed (exit $status)"; failed+=("$name"); }
done
((found)) || { echo "No benchmark programs built yet."; exit 1; }

echo
echo "Summary (ratio: how many times faster ours is; medians where repeated, then the least and"
echo "greatest over the repetitions; a goal between those two reads \"within noise\")"
format="%-36s %12s  %-17s %12s %20s  %-11s %s\n"
# shellcheck disable=SC2059
printf "$format" case ours other figure ratio goal ""
while IFS='|' read -r case ours side figure ratio goal verdict; do
  # shellcheck disable=SC2059
  printf "$format" "$case" "$ours" "$side" "$figure" "$ratio" "$goal" "$verdict"
done <"$summary"
echo "Load average at the end: $(load)"

# The same table in Markdown, for the performance page, where VEXIL_BENCH_MARKDOWN names a file.
if [[ -n "${VEXIL_BENCH_MARKDOWN:-}" ]]; then
  {
    echo "| case | ours | against | figure | ratio (least-greatest) | goal | verdict |"
    echo "|---|---|---|---|---|---|---|"
    while IFS='|' read -r case ours side figure ratio goal verdict; do
      echo "| \`$case\` | $ours | $side | $figure | $ratio | $goal | $verdict |"
    done <"$summary"
  } >"$VEXIL_BENCH_MARKDOWN"
fi

if ((${#failed[@]})); then
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
