#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks what lands there:
#   check_install_tree.sh BUILD_DIR EXPECTED_LIST
# - nothing outside the prefix, and exactly the files of EXPECTED_LIST (paths under the prefix);
# - the programs are executable, each PNG icon has the size its folder names;
# - every desktop entry starts an installed program and names an installed icon, and every
#   AppStream file launches an installed desktop entry;
# - every relative link of the installed documentation pages finds its file.
set -euo pipefail
build=$1
expected=$2
prefix=/usr/local

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
root=$scratch/root
if ! DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"; echo "FAIL: cmake --install"; exit 1
fi
top=$root$prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

outside=$(cd "$root" && find . \( -type f -o -type l \) ! -path ".$prefix/*" | sort)
[[ -z "$outside" ]] || fail "installed outside the prefix $prefix:"$'\n'"$outside"

if ! diff -u <(grep -v '^#' "$expected" | sed '/^$/d' | sort) \
             <(cd "$top" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort) \
             >"$scratch/files.diff"; then
  fail "the installed files differ from $expected (- missing, + unexpected):"
  tail -n +3 "$scratch/files.diff" | grep '^[-+]'
fi

for program in "$top"/bin/*; do
  [[ -x "$program" ]] || fail "$program is not executable"
done

# A PNG's size is in its IHDR chunk: big-endian width and height at byte 16.
for png in "$top"/share/icons/hicolor/*x*/apps/*.png; do
  [[ -e "$png" ]] || continue
  size=$(basename "$(dirname "$(dirname "$png")")")
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{ printf "%d %d\n", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }')
  [[ "${width}x${height}" == "$size" ]] || fail "$png is ${width}x${height}, not $size"
done

for entry in "$top"/share/applications/*.desktop; do
  [[ -e "$entry" ]] || continue
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  program=${exec_line%% *}
  [[ -x "$top/bin/$program" ]] || fail "$entry starts '$program', which is not installed in bin/"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  for path in scalable/apps/$icon.svg 48x48/apps/$icon.png 256x256/apps/$icon.png; do
    [[ -e "$top/share/icons/hicolor/$path" ]] || fail "$entry names icon '$icon', but hicolor/$path is missing"
  done
done

# Every relative link of the installed pages leads to an installed file.
while IFS= read -r page; do
  while IFS= read -r link; do
    target=${link%%#*}
    [[ -z "$target" || "$target" == *:* ]] && continue
    [[ -e "$(dirname "$page")/$target" ]] || fail "${page#"$top"/} links to $target, which is not installed"
  done < <(grep -o '\]([^)]*)' "$page" | sed 's/^](\(.*\))$/\1/')
done < <(find "$top/share/doc" -name '*.md')

# A desktop application is launched by its menu entry; a console one provides an installed program
# and shows the icon installed under its name. Every installed icon is some component's.
used_icons=()
for metainfo in "$top"/share/metainfo/*.metainfo.xml; do
  [[ -e "$metainfo" ]] || continue
  if grep -q '<component type="console-application">' "$metainfo"; then
    binary=$(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo")
    [[ -n "$binary" && -x "$top/bin/$binary" ]] || fail "$metainfo provides '$binary', which is not installed in bin/"
    icon=$(sed -n 's:.*<icon type="stock">\(.*\)</icon>.*:\1:p' "$metainfo")
    [[ -n "$icon" && -e "$top/share/icons/hicolor/scalable/apps/$icon.svg" ]] ||
      fail "$metainfo shows icon '$icon', which is not installed"
    used_icons+=("$icon")
    continue
  fi
  launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
  [[ -n "$launchable" && -e "$top/share/applications/$launchable" ]] ||
    fail "$metainfo launches '$launchable', which is not an installed desktop entry"
done
for entry in "$top"/share/applications/*.desktop; do
  [[ -e "$entry" ]] && used_icons+=("$(sed -n 's/^Icon=//p' "$entry")")
done
for svg in "$top"/share/icons/hicolor/scalable/apps/*.svg; do
  [[ -e "$svg" ]] || continue
  icon=$(basename "$svg" .svg)
  [[ " ${used_icons[*]} " == *" $icon "* ]] || fail "icon $icon is installed, but no desktop entry or AppStream file shows it"
done

((failures == 0)) || exit 1
echo "ok: $(cd "$top" && find . -type f | wc -l) files installed under $prefix, none outside it"
