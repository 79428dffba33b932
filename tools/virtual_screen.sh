#!/usr/bin/env bash
# Runs a windowed program on the virtual screen xvfb-run made for it (tools/run.sh), with a
# screenshot of the screen written to $shot every two seconds: virtual_screen.sh PROGRAM [ARGS...]
#
# From a terminal the program runs as a job of its own (job control), so Ctrl+C reaches it alone:
# not the screen, xvfb-run or make. The program is stopped, then the screenshots; xvfb-run takes the
# screen down once this script has ended, so the program never sees its display vanish. A stop
# asked for by Ctrl+C ends the run with 0; otherwise it ends with the program's own exit code.
set -uo pipefail
[[ -t 0 && -t 2 ]] && set -m

while :; do
  import -window root "$shot.part.png" 2>/dev/null && mv -f "$shot.part.png" "$shot"
  sleep 2
done &
trap 'kill %1 2>/dev/null' EXIT

# A subshell has no job control, so the program it starts in the background ignores Ctrl+C; the
# subshell stops it and ends normally.
(
  "$@" &
  program=$!
  trap 'kill "$program" 2>/dev/null; wait "$program"; exit 0' INT TERM
  wait "$program"
)
