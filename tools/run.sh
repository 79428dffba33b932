#!/usr/bin/env bash
# Runs one program of the tool set from a build folder: tools/run.sh BUILD APP
set -euo pipefail
build=$(realpath "$1")
app=$2
top=$(realpath "$(dirname "$0")/..")

# Windowed programs need an X server; without one, run them on a virtual one.
gui() {
  if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then "$@"
  else echo "No display found: running on a virtual X server (xvfb-run)."; xvfb-run -a "$@"; fi
}

case "$app" in
  adaptersheet)
    mkdir -p "$top/out"
    cd "$top/out" && exec "$build/adaptersheet/AdapterSheet" ;;
  glowsmith) gui "$build/glowsmith/GlowSmith" ;;
  installer) gui "$build/installer/VexilInstaller" ;;
  viewer) cd "$top/demo" && gui "$build/viewer/VexilAnimationViewer" ;;
  *) echo "Unknown APP '$app': choose adaptersheet, glowsmith, installer or viewer." >&2; exit 2 ;;
esac
