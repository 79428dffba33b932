#!/usr/bin/env bash
# Ctrl+C on a windowed program that tools/run.sh started on a virtual screen, from a terminal (a
# pseudo-terminal made by script(1)): the program and the screen stop quietly, nothing of them is
# left running, and the run ends with 0.
# Usage: check_run_interrupt.sh RUN_SH BUILD_DIR
set -uo pipefail
run_sh=$1
build=$2
for tool in script xvfb-run import; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (make run installs xvfb and imagemagick)"
    exit 77
  fi
done
if [[ ! -x "$build/glowsmith/GlowSmith" ]]; then
  echo "SKIP: $build/glowsmith/GlowSmith is not built"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
# A build folder of its own, so that the screenshot lands here.
ln -s "$build/glowsmith" "$scratch/glowsmith"

# Ctrl+C once the first screenshot shows that the screen and the program are up.
press_ctrl_c() {
  for ((i = 0; i < 150; ++i)); do
    [[ -e "$scratch/run-screenshot.png" ]] && break
    sleep 0.2
  done
  sleep 1
  printf '\003'
  sleep 8
}
out=$(timeout 60 script -qfec "env -u DISPLAY -u WAYLAND_DISPLAY bash $(printf %q "$run_sh") $(printf %q "$scratch") glowsmith" \
  /dev/null < <(press_ctrl_c) 2>&1)
status=$?
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[[ -e "$scratch/run-screenshot.png" ]] || fail "no screenshot was written: $out"
[[ $status -eq 0 ]] || fail "the run ended with $status"
[[ "$out" != *"X11 connection broke"* ]] || fail "the program saw its screen vanish: $out"
sleep 1
left=$(pgrep -af -- "$scratch" | grep -v -e pgrep -e check_run_interrupt)
[[ -z "$left" ]] || fail "left running: $left"
((failures == 0)) || exit 1
echo "ok: Ctrl+C stopped the program and its virtual screen quietly, exit 0"
