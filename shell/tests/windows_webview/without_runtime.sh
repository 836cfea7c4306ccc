#!/bin/sh
# Starts the program under Wine, which has no WebView2 runtime, and checks that it ends with
# its fatal message naming what is missing and with exit code 101, within a bounded time.
#   without_runtime.sh program.exe prefix-folder emulator...
set -u
program=$1
prefix=$2
shift 2

export WINEPREFIX="$prefix"
export ORVANE_NO_DIALOGS=1
err=$(mktemp)
trap 'rm -f "$err"' EXIT

# The first start creates the prefix; the program's own run is bounded on top of that.
timeout 150 "$@" "$program" >/dev/null 2>"$err"
status=$?
expected="tarnwell-orvane: error while running tarnwell orvane application: the WebView2 runtime is not installed"
if [ "$status" -ne 101 ]; then
    echo "exit code $status, expected 101; standard error:" >&2
    cat "$err" >&2
    exit 1
fi
# The C runtime ends the program's lines on standard error with CR LF.
if ! tr -d '\r' <"$err" | grep -qxF "$expected"; then
    echo "the fatal message is missing; standard error:" >&2
    cat "$err" >&2
    exit 1
fi
echo "ended with code 101: $expected"
