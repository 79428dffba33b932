#!/usr/bin/env bash
# Builds the Debian package from a configured build folder into a scratch folder and checks it as a
# Debian packager would: check_package.sh BUILD_DIR
# - lintian reports no error, no missing hardening (hardening-no-*) and no section a stripped
#   program should not carry (binary-has-unneeded-section), with its informational tags shown;
# - the version has a Debian revision and the changelog's latest entry is that version;
# - it recommends libvulkan1 alone, and has one documentation folder, named after the package;
# - its copyright file is machine-readable, with the Expat licence and the AppStream files' CC0-1.0.
set -uo pipefail
build=$1
for tool in lintian dpkg-deb cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (make package installs it)"
    exit 77
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! (cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >cpack.log 2>&1); then
  cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1
fi
deb=$(ls "$scratch"/vexil-toolset_*.deb)
field() { dpkg-deb -f "$deb" "$1"; }

lintian --display-info "$deb" 2>/dev/null >"$scratch/lintian.txt"
bad=$(grep -E '^E: |hardening-no-|binary-has-unneeded-section' "$scratch/lintian.txt")
[[ -z "$bad" ]] || fail "lintian:"$'\n'"$bad"

version=$(field Version)
[[ "$version" =~ ^[0-9.]+-[0-9]+$ ]] || fail "version '$version' has no Debian revision"
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$scratch" ./usr/share/doc
docs=$scratch/usr/share/doc
changelog=$(zcat "$docs/vexil-toolset/changelog.Debian.gz" 2>/dev/null | head -1)
[[ "$changelog" == "vexil-toolset ($version) "* ]] || fail "the changelog begins '$changelog', not with version $version"

[[ "$(field Recommends)" == libvulkan1 ]] || fail "Recommends: $(field Recommends), expected libvulkan1 alone"
[[ "$(ls "$docs")" == vexil-toolset ]] || fail "documentation folders: $(ls "$docs" | tr '\n' ' ')"
[[ -f "$docs/vexil-toolset/README.md" ]] || fail "no README in /usr/share/doc/vexil-toolset"

copyright=$docs/vexil-toolset/copyright
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
  fail "the copyright file does not say it is machine-readable"
for line in 'License: Expat' 'License: CC0-1.0' ' Permission is hereby granted, free of charge, to any person obtaining a copy'; do
  grep -qxF -- "$line" "$copyright" || fail "the copyright file has no line '$line'"
done

((failures == 0)) || exit 1
echo "ok: $(basename "$deb"): lintian $(grep -c . "$scratch/lintian.txt") tags, none of hardening or sections"
