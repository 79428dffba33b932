#!/usr/bin/env bash
# tools/bootstrap.sh on a machine with a second architecture, as one set up for a 32-bit Wine is,
# where dpkg knows some packages once per architecture. apt-get is never run: a stand-in records
# what the bootstrap asks of it.
#
#   simulated: dpkg answers from a status database of its own (libvulkan1 and mesa-vulkan-drivers
#     installed for both architectures, ccache for i386 only); apt-get's stand-in "installs" what it
#     is given into that database. The first run installs what is missing for this machine's own
#     architecture; the second prints nothing and asks apt for nothing.
#   machine: this machine's own dpkg; skipped unless it has a second architecture. Run twice, the
#     bootstrap must print nothing and ask for nothing, unless what it asks for is really missing
#     (then it skips: `make test` installs it).
# Usage: check_bootstrap_multiarch.sh BOOTSTRAP simulated|machine
set -uo pipefail
bootstrap=$1
mode=$2
target=test
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
native=$(dpkg --print-architecture)
status=0

fail() {
  echo "FAIL: $*"
  status=1
}

mkdir -p "$work/bin"
cat >"$work/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB

if [[ "$mode" == simulated ]]; then
  admin=$work/dpkg
  mkdir -p "$admin/updates" "$admin/info"
  stanza() {  # NAME ARCH STATUS
    printf 'Package: %s\nStatus: %s\nArchitecture: %s\nMulti-Arch: same\nVersion: 1\nMaintainer: x <x@example.org>\nDescription: x\n\n' \
      "$1" "$3" "$2"
  }
  {
    stanza libvulkan1 "$native" "install ok installed"
    stanza libvulkan1 i386 "install ok installed"
    stanza mesa-vulkan-drivers "$native" "install ok installed"
    stanza mesa-vulkan-drivers i386 "install ok installed"
    stanza ccache i386 "install ok installed"
    stanza qt6-base-dev "$native" "deinstall ok config-files"
  } >"$admin/status"
  real_query=$(command -v dpkg-query)
  printf '#!/bin/sh\nexec %q --admindir=%q "$@"\n' "$real_query" "$admin" >"$work/bin/dpkg-query"
  # Installs each package named for this machine's architecture, or for all where Debian builds
  # it so (headers-only and font packages), in place of an instance there for that architecture.
  cat >"$work/bin/apt-get" <<STUB
#!/usr/bin/env bash
echo "\$*" >>"$work/apt.log"
[[ "\$1" == install ]] || exit 0
for pkg in "\$@"; do
  case "\$pkg" in
    install|-*) continue ;;
    *:*) arch=\${pkg#*:} pkg=\${pkg%%:*} multi=\$'Multi-Arch: same\\n' ;;
    googletest|fonts-*) arch=all multi="" ;;
    *) arch=$native multi=\$'Multi-Arch: same\\n' ;;
  esac
  awk -v RS= -v ORS='\\n\\n' -v p="Package: \$pkg" -v a="Architecture: \$arch" \\
    '!(index(\$0, p "\\n") == 1 && index(\$0, "\\n" a "\\n"))' "$admin/status" >"$admin/status.new"
  printf 'Package: %s\\nStatus: install ok installed\\nArchitecture: %s\\n%sVersion: 1\\nMaintainer: x <x@example.org>\\nDescription: x\\n\\n' \\
    "\$pkg" "\$arch" "\$multi" >>"$admin/status.new"
  mv "$admin/status.new" "$admin/status"
done
STUB
else
  if [[ -z "$(dpkg --print-foreign-architectures)" ]]; then
    echo "SKIP: this machine has one architecture ($native); a machine set up for a 32-bit Wine" \
      "(dpkg --add-architecture i386) shows it"
    exit 77
  fi
  # Records what it is asked, installs nothing and fails as apt-get does when it cannot install.
  cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
echo "\$*" >>"$work/apt.log"
[ "\$1" = update ] && exit 0
exit 100
STUB
fi
chmod +x "$work"/bin/*

run() {  # sets out (both streams) and asked (what apt-get was given)
  : >"$work/apt.log"
  out=$(PATH="$work/bin:$PATH" bash "$bootstrap" "$target" 2>&1)
  asked=$(cat "$work/apt.log")
}

run
first=$out
if [[ "$mode" == simulated ]]; then
  for pkg in ccache qt6-base-dev; do
    [[ "$first" == *"Installing: "*" $pkg"* || "$first" == *"Installing: $pkg"* ]] ||
      fail "the first run did not install $pkg (installed for i386 only, or removed): $first"
  done
  for pkg in libvulkan1 mesa-vulkan-drivers; do
    [[ " $asked " != *" $pkg "* ]] || fail "the first run asked for $pkg, installed for $native: $asked"
  done
fi
run
if [[ -n "$asked" && "$mode" == machine ]]; then
  # Skip only when every package asked for is really missing here; asking for one that dpkg says is
  # installed for this architecture (or all) is the fault.
  for pkg in $(sed -n 's/^install //p' "$work/apt.log" | tr ' ' '\n' | grep -v '^-'); do
    if dpkg-query -W -f='${db:Status-Abbrev}' "$pkg:$native" 2>/dev/null | grep -q '^.i' ||
      dpkg-query -W -f='${db:Status-Abbrev}' "$pkg:all" 2>/dev/null | grep -q '^.i'; then
      fail "asked apt for $pkg, which is installed: $out"
    fi
  done
  if [[ $status -eq 0 ]]; then
    echo "SKIP: packages of the '$target' target are missing on this machine ($asked); make test installs them"
    exit 77
  fi
fi
[[ -z "$out" ]] || fail "the second run printed: $out"
[[ -z "$asked" ]] || fail "the second run asked apt-get: $asked"

[[ $status -eq 0 ]] && echo "bootstrap ($mode): the second run printed nothing and asked for nothing"
exit $status
