#!/bin/bash
# Runs a windowed program with no display in its environment and checks that it says so in one
# line on stderr and exits with code 1, instead of aborting inside Qt.
# Usage: run_without_display.sh PROGRAM NAME
set -u
program=$1
name=$2
expected="$name needs an X11 or Wayland display (DISPLAY or WAYLAND_DISPLAY is not set)."
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

env -i PATH=/usr/bin:/bin HOME="${HOME:-/}" timeout 20 "$program" >"$out" 2>"$err" </dev/null
code=$?
status=0
if [ "$code" -ne 1 ]; then
    echo "exit code $code, expected 1"
    status=1
fi
if [ "$(cat "$err")" != "$expected" ]; then
    echo "stderr was:"; cat "$err"
    echo "expected the one line: $expected"
    status=1
fi
if [ -s "$out" ]; then
    echo "stdout was not empty:"; cat "$out"
    status=1
fi
[ "$status" -eq 0 ] && echo "$name: $(cat "$err")"
exit "$status"
