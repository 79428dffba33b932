#!/usr/bin/env bash
# Configures a build folder of this checkout: tools/configure.sh BUILD [CMAKE_ARGUMENTS...]
# A build folder that was configured for another source folder (the checkout was copied or
# moved with it) is made afresh: CMake refuses such a folder, and everything in it names the old
# paths. It holds only what the build made.
set -euo pipefail
top=$(realpath "$(dirname "$0")/..")
build=$1
shift

cache=$build/CMakeCache.txt
if [[ -f "$cache" ]]; then
  source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
  if [[ -n "$source_dir" && "$(realpath -m -- "$source_dir")" != "$top" ]]; then
    echo "$build was configured for $source_dir: configuring it afresh for $top." >&2
    rm -rf -- "$build"
  fi
fi
exec cmake -S "$top" -B "$build" "$@"
