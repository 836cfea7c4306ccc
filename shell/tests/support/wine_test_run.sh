#!/bin/sh
# Runs a test program under Wine for ctest: wine_test_run.sh <emulator> program.exe [arguments...]
# The first Wine program of a prefix starts Wine's server and system processes, which outlive
# it for a few seconds and inherit its output. ctest waits for every holder of a test's output
# pipe, so each test would last as long as they do: the program writes into files instead,
# which are passed on once it has ended.
set -u
if [ "$#" -lt 2 ]; then
    echo "usage: $0 <emulator> program.exe [arguments...]" >&2
    exit 2
fi
output=$(mktemp) || exit 2
errors=$(mktemp) || exit 2
trap 'rm -f "$output" "$errors"' EXIT
"$@" >"$output" 2>"$errors" </dev/null
status=$?
cat "$output"
cat "$errors" >&2
exit "$status"
