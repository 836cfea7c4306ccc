#!/bin/sh
# Runs a Windows program under Wine and passes its exit code through.
#   tools/windows/wine-run.sh program.exe [arguments...]
# Uses $WINEPREFIX when set, otherwise a prefix kept in the program's build
# tree (<build>/wine-prefix, found by walking up to CMakeCache.txt, else next
# to the program). The prefix is created once under a lock, so parallel runs
# (ctest -j) do not race on its creation.
set -eu

if [ "$#" -lt 1 ]; then
    echo "usage: $0 program.exe [arguments...]" >&2
    exit 2
fi

find_wine() {
    for candidate in wine64 /usr/lib/wine/wine64 wine; do
        if command -v "$candidate" >/dev/null 2>&1; then
            command -v "$candidate"
            return 0
        fi
    done
    echo "wine-run.sh: Wine is not installed" >&2
    return 1
}

default_prefix() {
    dir=$(cd "$(dirname "$1")" && pwd)
    probe=$dir
    while [ "$probe" != "/" ]; do
        if [ -f "$probe/CMakeCache.txt" ]; then
            echo "$probe/wine-prefix"
            return 0
        fi
        probe=$(dirname "$probe")
    done
    echo "$dir/wine-prefix"
}

WINE=$(find_wine)
export WINEDEBUG=-all
if [ -z "${WINEPREFIX:-}" ]; then
    WINEPREFIX=$(default_prefix "$1")
fi
export WINEPREFIX

if [ ! -f "$WINEPREFIX/.orvane-ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.orvane-ready" ]; then
            # wineboot creates the prefix and waits for it to be complete.
            WINEDLLOVERRIDES="mscoree,mshtml=" "$WINE" wineboot --init >/dev/null 2>&1
            "$(dirname "$WINE")/wineserver" -w 2>/dev/null || wineserver -w 2>/dev/null || true
            touch "$WINEPREFIX/.orvane-ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

set +e
"$WINE" "$@"
status=$?
exit "$status"
