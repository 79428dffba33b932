#!/usr/bin/env bash
# Runs one program of the tool set from a build folder: tools/run.sh BUILD APP
set -euo pipefail
build=$(realpath "$1")
app=$2
top=$(realpath "$(dirname "$0")/..")

# Windowed programs need an X server; without one, they run on a virtual screen, and a
# screenshot of it is written every two seconds so that one can see what they show. Ctrl+C
# stops the program and then the screen, quietly, and the run ends with 0 (virtual_screen.sh).
gui() {
  if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then exec "$@"; fi
  echo "No display found: the program runs on a virtual screen (Xvfb)."
  echo "A screenshot of that screen is written to $shot every two seconds."
  echo "Press Ctrl+C to stop it."
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$top/tools/virtual_screen.sh" "$@"
}

export shot=$build/run-screenshot.png
case "$app" in
  adaptersheet)
    mkdir -p "$top/out"
    cd "$top/out" && exec "$build/adaptersheet/AdapterSheet" ;;
  glowsmith) gui "$build/glowsmith/GlowSmith" ;;
  installer) gui "$build/installer/VexilInstaller" ;;
  viewer) cd "$top/demo" && gui "$build/viewer/VexilAnimationViewer" ;;
  *) echo "Unknown APP '$app': choose adaptersheet, glowsmith, installer or viewer." >&2; exit 2 ;;
esac
