#!/usr/bin/env bash
# Validates AppStream metainfo without going on the network: check_metainfo.sh FILE...
set -uo pipefail
if ! command -v appstreamcli >/dev/null; then
  echo "SKIP: appstreamcli is not installed (Debian package appstream)"
  exit 77
fi
status=0
for file in "$@"; do
  if out=$(appstreamcli validate --no-net --explain "$file" 2>&1); then
    echo "ok: $file"
  else
    echo "FAIL: $file"; echo "$out"; status=1
  fi
done
exit $status
