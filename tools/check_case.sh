#!/usr/bin/env bash
# Fails when two tracked paths differ only in letter case: a clone on a case-insensitive file
# system would keep only one of them.
set -euo pipefail
cd "$(dirname "$0")/.."
clashes=$(git ls-files | sort -f | uniq -Di)
if [[ -n "$clashes" ]]; then
  echo "These tracked paths differ only in letter case:" >&2
  echo "$clashes" >&2
  exit 1
fi
