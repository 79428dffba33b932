#!/usr/bin/env bash
# Validates desktop entries: check_desktop_entries.sh FILE...
# desktop-file-validate prints hints on stdout even when a file is valid; only errors fail it.
set -uo pipefail
if ! command -v desktop-file-validate >/dev/null; then
  echo "SKIP: desktop-file-validate is not installed (Debian package desktop-file-utils)"
  exit 77
fi
status=0
for file in "$@"; do
  if out=$(desktop-file-validate "$file" 2>&1) && [[ -z "$out" ]]; then
    echo "ok: $file"
  else
    echo "FAIL: $file"; echo "$out"; status=1
  fi
done
exit $status
