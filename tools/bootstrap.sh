#!/usr/bin/env bash
# Installs the Debian packages a target needs, and nothing when all are present.
# Usage: tools/bootstrap.sh build|test|run|bench|fuzz|memcheck|package|windows|format
set -euo pipefail

# libvulkan-dev for Vulkan's headers only: the loader is opened at run time where it exists.
# mesa-vulkan-drivers gives lavapipe, a CPU Vulkan device, where a machine has no GPU driver.
# giflib and libwebp for the viewer's animated GIF and WebP export; libpng for GlowSmith's files
# written row by row.
build=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libglx-dev libvulkan-dev
       librsvg2-bin ccache libgif-dev libwebp-dev libpng-dev)
# The validators of the desktop files, AppStream metadata and manual pages run in `make test`.
validators=(desktop-file-utils appstream man-db)
format=(clang-format git)
# AdapterSheet for Windows: the mingw-w64 cross compilers (`make windows`); the tests also run the
# 64-bit program under Wine (64-bit only) on a virtual X server (installed for `test` below).
windows=(g++-mingw-w64-x86-64 g++-mingw-w64-i686)
wine=(wine wine64 xvfb xauth)
# On a machine that also runs 32-bit programs (dpkg --add-architecture i386), the 32-bit Wine with
# its OpenGL driver and X libraries lets the tests run the 32-bit program too.
wine32=(wine32:i386 libgl1:i386 libgl1-mesa-dri:i386 libxrender1:i386 libxrandr2:i386 libxi6:i386
        libxcursor1:i386 libxcomposite1:i386 libxinerama1:i386 libxxf86vm1:i386)
# `make test` also checks the layout of the C++ files.
test=(googletest libgtest-dev libgmock-dev libvulkan1 mesa-vulkan-drivers "${validators[@]}" "${format[@]}")
# `make run` without a display takes screenshots of the virtual screen with ImageMagick's import.
run=(xvfb xauth imagemagick fonts-dejavu-extra fonts-liberation2 libvulkan1 mesa-vulkan-drivers vulkan-tools)
# The peers the benchmarks compare with: pixman, SDL2, ImageMagick (Magick++) for the flare.
bench=(libbenchmark-dev libpixman-1-dev libsdl2-dev libmagick++-6.q16-dev xvfb)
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
  windows) wanted=(cmake ninja-build "${windows[@]}") ;;
  format) wanted=("${format[@]}") ;;
  *) echo "bootstrap: unknown target '$1'" >&2; exit 2 ;;
esac

# The packages among the arguments that are not installed. A machine with a second architecture
# (i386 for a 32-bit Wine) knows a package once per architecture: a plain name counts as installed
# for this machine's own architecture or for all (fonts, headers; dpkg does not find those by
# "name:amd64"), and "name:arch" for that architecture.
missing_of() {
  local native pkg arch status
  local -A installed=()
  native=$(dpkg --print-architecture)
  while read -r pkg arch status; do
    # Abbreviated status: wanted, state, error; "ii", "hi" (held) and the like are installed.
    [[ "$status" =~ ^[a-z]i$ ]] && installed[$pkg:$arch]=1
  done < <(dpkg-query -W -f='${Package} ${Architecture} ${db:Status-Abbrev}\n' "${@%%:*}" 2>/dev/null || true)
  for pkg in "$@"; do
    if [[ "$pkg" == *:* ]]; then
      [[ -n "${installed[$pkg]:-}" ]] || echo "$pkg"
    else
      [[ -n "${installed[$pkg:$native]:-}${installed[$pkg:all]:-}" ]] || echo "$pkg"
    fi
  done
}

install() {
  echo "Installing: $*"
  local sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@"
}

mapfile -t missing < <(missing_of "${wanted[@]}")
((${#missing[@]} == 0)) || install "${missing[@]}"

# The Windows build and Wine are wanted by the tests but not needed by them: where they cannot be
# installed, the tests that use them skip and say so.
if [[ "${1:-build}" == test ]]; then
  optional=("${windows[@]}" "${wine[@]}")
  [[ $'\n'"$(dpkg --print-foreign-architectures)"$'\n' == *$'\n'i386$'\n'* ]] && optional+=("${wine32[@]}")
  mapfile -t missing < <(missing_of "${optional[@]}")
  if ((${#missing[@]} > 0)) && ! install "${missing[@]}"; then
    echo "bootstrap: could not install ${missing[*]}: the tests of AdapterSheet for Windows are skipped" >&2
  fi
fi
