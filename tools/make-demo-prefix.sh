#!/usr/bin/env bash
# Makes a small Wine prefix to try VexilInstaller on, without Wine or Delphi installed: the
# registry files of Delphi 5 and 7 with packages, palette pages and library paths of DelphiX, an
# older Vexil and older JEDI headers, the folders those paths name, and the kit's own folders
# C:\Vexil\Source and C:\Vexil\directx8.
#
# Usage: tools/make-demo-prefix.sh [FOLDER [SETTINGS_FILE]]
#   FOLDER         where the prefix goes (default: out/demo-prefix); a folder made by this script
#                  is replaced, any other existing folder is left alone
#   SETTINGS_FILE  also point the installer's settings file (VexilInstaller.ini beside the
#                  program) at the kit's folders in the prefix
set -euo pipefail

top=$(realpath "$(dirname "$0")/..")
dir=${1:-$top/out/demo-prefix}
settings=${2:-}
marker=.vexil-demo-prefix

if [[ -e "$dir" ]]; then
  if [[ ! -e "$dir/$marker" ]]; then
    echo "make-demo-prefix: '$dir' exists and was not made by this script; choose another folder." >&2
    exit 1
  fi
  rm -rf -- "$dir"
fi
mkdir -p -- "$dir/dosdevices"
dir=$(realpath -- "$dir")
touch "$dir/$marker"
ln -s ../drive_c "$dir/dosdevices/c:"
ln -s / "$dir/dosdevices/z:"

c="$dir/drive_c"
file() { mkdir -p -- "$(dirname -- "$c/$1")"; printf '%s\n' "${2:-}" > "$c/$1"; }

mkdir -p "$c/windows/system32" "$c/windows/syswow64"
file "Program Files/Borland/Delphi5/Bin/dclstd50.bpl"
file "Program Files/Borland/Delphi5/Projects/Bpl/DelphiX_D5.bpl"
file "Program Files (x86)/Borland/Delphi7/Bin/dclstd70.bpl"
file "Program Files (x86)/Borland/Delphi7/Projects/Bpl/VexilD7.bpl"
file "DelphiX/Source/DelphiXcfg.inc" "{ DelphiX configuration }"
file "JEDI/DirectX/DirectDraw.pas" "unit DirectDraw;"
file "OldVexil/Source/VexilRegister.pas" "unit VexilRegister;"
file "Vexil/Source/VexilRegister.pas" "unit VexilRegister;"
file "Vexil/directx8/DirectDraw.pas" "unit DirectDraw;"
file "Vexil/directx8/DirectMusic.pas" "unit DirectMusic;
  function GetSegmentState(ppSegmentState: PIDirectMusicSegmentState; mtTime: MUSIC_TIME): HResult; stdcall;"

cat > "$dir/system.reg" <<'EOF'
WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\Machine

#arch=win64

[Software\\Borland\\Delphi\\5.0] 1717243200
#time=1dab41b3a88a000
"RootDir"="C:\\Program Files\\Borland\\Delphi5"

[Software\\Wow6432Node\\Borland\\Delphi\\7.0] 1717243200
#time=1dab41b3a88a000
"RootDir"="C:\\Program Files (x86)\\Borland\\Delphi7"
EOF

cat > "$dir/user.reg" <<'EOF'
WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Software\\Borland\\Delphi\\5.0\\Disabled Packages] 1717243200
#time=1dab41b3a88a000
"$(DELPHI)\\Projects\\Bpl\\DelphiX_D5.bpl"="DelphiX 5 Design-time"

[Software\\Borland\\Delphi\\5.0\\Known Packages] 1717243200
#time=1dab41b3a88a000
"$(DELPHI)\\Bin\\dclstd50.bpl"="Borland Standard Components"
"C:\\DelphiX\\Bin\\DelphiX_R5.bpl"="DelphiX 5 Runtime"

[Software\\Borland\\Delphi\\5.0\\Library] 1717243200
#time=1dab41b3a88a000
"Browsing Path"="$(DELPHI)\\source\\vcl;C:\\DelphiX\\Source;C:\\JEDI\\DirectX"
"Search Path"="$(DELPHI)\\Lib;$(DELPHI)\\Bin;C:\\DelphiX\\Source;C:\\JEDI\\DirectX;"

[Software\\Borland\\Delphi\\5.0\\Palette] 1717243200
#time=1dab41b3a88a000
"DelphiX"="TDXDraw;TDXDIB;TDXImageList;TDXSound;TDXInput;TDXTimer;TDelphiXSpriteEngine"
"Standard"="TFrames;TMainMenu;TPopupMenu;TLabel;TEdit;TMemo;TButton"

[Software\\Borland\\Delphi\\7.0\\Disabled Packages] 1717243200
#time=1dab41b3a88a000
"$(DELPHI)\\Projects\\Bpl\\VexilD7.bpl"="Vexil Components 1.0"

[Software\\Borland\\Delphi\\7.0\\Known Packages] 1717243200
#time=1dab41b3a88a000
"$(DELPHI)\\Bin\\dclstd70.bpl"="Borland Standard Components"
"C:\\OldVexil\\Bin\\VexilR7.bpl"="Vexil Runtime (old)"

[Software\\Borland\\Delphi\\7.0\\Library] 1717243200
#time=1dab41b3a88a000
"Browsing Path"="$(DELPHI)\\source\\vcl;$(DELPHI)\\source\\rtl\\Common"
"Search Path"="$(DELPHI)\\Lib;$(DELPHI)\\Bin;$(DELPHI)\\Imports;C:\\OldVexil\\Source;;C:\\JEDI\\DirectX"

[Software\\Borland\\Delphi\\7.0\\Palette] 1717243200
#time=1dab41b3a88a000
"Standard"="TFrames;TMainMenu;TPopupMenu;TLabel;TEdit;TMemo;TButton"
"Vexil"="TVexilScreen;TVexilImageList;TVexilTimer"
EOF

if [[ -n "$settings" ]]; then
  mkdir -p -- "$(dirname -- "$settings")"
  printf '[Paths]\r\nVexil=C:\\Vexil\\Source\\\r\nDirectX=C:\\Vexil\\directx8\r\n' > "$settings"
  echo "Settings written to $settings"
fi

echo "Demo prefix made in $dir"
echo "Try it with:"
echo "  WINEPREFIX=\"$dir\" make run APP=installer"
echo "and pick C:\\Vexil\\Source and C:\\Vexil\\directx8 with the \"...\" buttons."
