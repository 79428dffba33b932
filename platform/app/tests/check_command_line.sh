#!/bin/bash
# Runs a program of the tool set with --help, --version and a bad option, with no display in its
# environment and in an empty folder: help and version go to stdout with exit code 0, a bad option
# is one line on stderr that names it, then the hint to --help, with exit code 2; no run writes a
# file or needs a display.
# A windowed program also keeps Qt's own options (-platform name, -style name) working.
# Usage: check_command_line.sh PROGRAM NAME VERSION [windowed]
set -u
program=$1
name=$2
version=$3
windowed=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

fail() {
    echo "$name $1: $2"
    status=1
}

# run ARGS...: sets code, out and err
run() {
    (cd "$work/folder" && env -i PATH=/usr/bin:/bin HOME="$work" timeout 20 "$program" "$@" \
        >"$work/out" 2>"$work/err" </dev/null)
    code=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

expect_nothing_written() {
    if [ -n "$(ls -A "$work/folder")" ]; then
        fail "$1" "wrote files: $(ls -A "$work/folder")"
        rm -rf "$work/folder"/* "$work/folder"/.[!.]* 2>/dev/null
    fi
}

mkdir -p "$work/folder"

for help in --help -h; do
    run "$help"
    [ "$code" -eq 0 ] || fail "$help" "exit code $code, expected 0"
    [[ "$out" == "Usage: $name [options]"* ]] || fail "$help" "stdout does not begin with the usage line: ${out%%$'\n'*}"
    for part in "--help" "--version" "Exit codes:" "  0  " "  2  a bad option or value"; do
        [[ "$out" == *"$part"* ]] || fail "$help" "the help does not mention '$part'"
    done
    [ -z "$err" ] || fail "$help" "stderr was: $err"
    expect_nothing_written "$help"
done

run --version
[ "$code" -eq 0 ] || fail --version "exit code $code, expected 0"
[ "$out" = "$name $version" ] || fail --version "stdout was '$out', expected '$name $version'"
[ -z "$err" ] || fail --version "stderr was: $err"
expect_nothing_written --version

run --frobnicate
[ "$code" -eq 2 ] || fail --frobnicate "exit code $code, expected 2"
expected="$name: Unknown option 'frobnicate'.
Try '$name --help'."
[ "$err" = "$expected" ] || fail --frobnicate "stderr was:
$err
expected:
$expected"
[ -z "$out" ] || fail --frobnicate "stdout was: $out"
expect_nothing_written --frobnicate

run --help --frobnicate
[ "$code" -eq 2 ] || fail "--help --frobnicate" "exit code $code, expected 2: a bad option wins over --help"
[ -z "$out" ] || fail "--help --frobnicate" "stdout was: $out"

if [ "$windowed" = windowed ]; then
    run -platform offscreen -style fusion --version
    [ "$code" -eq 0 ] && [ "$out" = "$name $version" ] ||
        fail "-platform offscreen -style fusion --version" "exit code $code, stdout '$out', stderr '$err'"
    run -reverse -style=fusion --version
    [ "$code" -eq 0 ] && [ "$out" = "$name $version" ] ||
        fail "-reverse -style=fusion --version" "exit code $code, stdout '$out', stderr '$err'"
fi

[ "$status" -eq 0 ] && echo "$name: --help, --version and a bad option as expected"
exit "$status"
