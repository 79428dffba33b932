#!/usr/bin/env bash
# Validates desktop entries: check_desktop_entries.sh FILE...
# desktop-file-validate prints hints (advice, such as a second main category) even for a valid
# file: they are shown and pass. Errors and warnings (a deprecated key) fail.
set -uo pipefail
if ! command -v desktop-file-validate >/dev/null; then
  echo "SKIP: desktop-file-validate is not installed (Debian package desktop-file-utils)"
  exit 77
fi
status=0
for file in "$@"; do
  out=$(desktop-file-validate "$file" 2>&1)
  code=$?
  if ((code != 0)) || grep -q -E ': (error|warning): ' <<<"$out"; then
    echo "FAIL: $file"; status=1
  else
    echo "ok: $file"
  fi
  [[ -n "$out" ]] && echo "$out"
done
exit $status
