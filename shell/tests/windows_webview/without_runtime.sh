#!/bin/sh
# Starts the program under Wine, which has no WebView2 runtime, and checks that it ends with
# its fatal message naming what is missing and with exit code 101, within a bounded time:
# once as built (the loader beside it, no runtime on the machine), once alone in a folder
# without the loader (which is never looked for anywhere else).
#   without_runtime.sh program.exe work-folder emulator...
set -u
program=$1
work=$2
shift 2

mkdir -p "$work/alone"
export WINEPREFIX="$work/prefix"
export ORVANE_NO_DIALOGS=1
err=$(mktemp)
trap 'rm -f "$err"' EXIT
# The same file without its loader: a link where the file system allows one.
alone="$work/alone/$(basename "$program")"
rm -f "$alone"
ln "$program" "$alone" 2>/dev/null || cp "$program" "$alone"

failed=0
# Passes when the program ends with 101 and a line on standard error that is the expected
# one, or begins with it, ": " and the system's reason.
check() { # emulator..., program
    # The first start creates the prefix; the program's own run is bounded on top of that.
    timeout 150 "$@" >/dev/null 2>"$err" </dev/null
    status=$?
    if [ "$status" -ne 101 ] ||
        # The C runtime ends the program's lines on standard error with CR LF.
        ! tr -d '\r' <"$err" | awk -v want="$expected" '$0 == want || index($0, want ": ") == 1 { found = 1 } END { exit !found }'; then
        echo "FAILED $(basename "$(dirname "$1")")/$(basename "$1"): exit code $status, expected 101 and: $expected" >&2
        echo "standard error:" >&2
        cat "$err" >&2
        failed=$((failed + 1))
    else
        echo "ok: $expected"
    fi
}

prefix="tarnwell-orvane: error while running tarnwell orvane application"
expected="$prefix: the WebView2 runtime is not installed"
check "$@" "$program"
# The system's own reason follows, in the system's words.
expected="$prefix: WebView2Loader.dll cannot be loaded from the program's folder"
check "$@" "$alone"
rm -f "$alone"
exit "$failed"
