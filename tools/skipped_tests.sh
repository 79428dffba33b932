#!/usr/bin/env bash
# Lists the tests of the last CTest run that did not run, each with its reason, so that no skip
# goes unseen: tools/skipped_tests.sh BUILD CONSOLE_LOG LABEL
# The names come from CTest's own summary (CONSOLE_LOG, written with `ctest -O`), the reasons
# from the test's output in BUILD/Testing/Temporary/LastTest.log: GoogleTest's skip message, else
# the last line a script printed.
set -uo pipefail
build=$1 console=$2 label=$3
log=$build/Testing/Temporary/LastTest.log

if [[ ! -f "$console" ]]; then
  echo "== skipped tests ($label): CTest left no summary in $console =="
  exit 0
fi
names=$(sed -n '/^The following tests did not run:/,$ s/^[[:space:]]*[0-9]* - \(.*\) (\(.*\))$/\1\t\2/p' "$console" 2>/dev/null)
if [[ -z "$names" ]]; then
  echo "== no test skipped ($label) =="
  exit 0
fi
echo "== skipped tests ($label) =="
while IFS=$'\t' read -r name why; do
  reason=$(awk -v name="$name" '
    $0 ~ /^[0-9]+\/[0-9]+ Testing: / { sub(/^[0-9]+\/[0-9]+ Testing: /, ""); mine = ($0 == name); output = 0; next }
    !mine { next }
    /^Output:$/ { getline; output = 1; next }
    /^<end of output>$/ { output = 0; next }
    !output { next }
    /: Skipped$/ { gtest = 1; text = ""; next }
    gtest && (/^$/ || /^\[  SKIPPED \]/) { gtest = 0; if (text != "") found = found (found == "" ? "" : "; ") text; next }
    gtest { text = text (text == "" ? "" : " ") $0; next }
    NF { last = $0 }
    END { print (found != "" ? found : last) }' "$log" 2>/dev/null)
  echo "  $name ($why): ${reason:-no reason given}"
done <<<"$names"
