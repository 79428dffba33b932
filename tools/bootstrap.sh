#!/usr/bin/env bash
# Installs the Debian packages a target needs, and nothing when all are present.
# Usage: tools/bootstrap.sh build|test|run|bench|fuzz|memcheck|package|format
set -euo pipefail

# libvulkan-dev for Vulkan's headers only: the loader is opened at run time where it exists.
# mesa-vulkan-drivers gives lavapipe, a CPU Vulkan device, where a machine has no GPU driver.
build=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libglx-dev libvulkan-dev
       librsvg2-bin ccache)
# The validators of the desktop files, AppStream metadata and manual pages run in `make test`.
validators=(desktop-file-utils appstream man-db)
format=(clang-format git)
# `make test` also checks the layout of the C++ files.
test=(googletest libgtest-dev libgmock-dev libvulkan1 mesa-vulkan-drivers "${validators[@]}" "${format[@]}")
# `make run` without a display takes screenshots of the virtual screen with ImageMagick's import.
run=(xvfb xauth imagemagick fonts-dejavu-extra fonts-liberation2 libvulkan1 mesa-vulkan-drivers vulkan-tools)
# The peers the benchmarks compare with: pixman, SDL2, ImageMagick (Magick++) for the flare.
bench=(libbenchmark-dev libpixman-1-dev libsdl2-dev libmagick++-6.q16-dev)
fuzz=(clang libclang-rt-14-dev)
memcheck=(valgrind)
package=(dpkg-dev lintian file "${validators[@]}")

wanted=("${build[@]}")
case "${1:-build}" in
  build) ;;
  test) wanted+=("${test[@]}") ;;
  run) wanted+=("${run[@]}") ;;
  bench) wanted+=("${test[@]}" "${bench[@]}") ;;
  fuzz) wanted+=("${test[@]}" "${fuzz[@]}") ;;
  memcheck) wanted+=("${test[@]}" "${memcheck[@]}") ;;
  package) wanted+=("${package[@]}") ;;
  format) wanted=("${format[@]}") ;;
  *) echo "bootstrap: unknown target '$1'" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
