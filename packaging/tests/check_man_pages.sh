#!/usr/bin/env bash
# Renders manual pages as a reader would and fails on any warning: check_man_pages.sh FILE...
set -uo pipefail
if ! command -v man >/dev/null; then
  echo "SKIP: man is not installed (Debian package man-db)"
  exit 77
fi
status=0
for file in "$@"; do
  # man writes warnings on stderr and still succeeds, so stderr must stay empty.
  if warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) && [[ -z "$warnings" ]]; then
    echo "ok: $file"
  else
    echo "FAIL: $file"; echo "$warnings"; status=1
  fi
done
exit $status
