#!/bin/sh
# The Windows installer under Wine, each run in a fresh prefix of its own:
#   1. the installer built around the stand-in program, run silently (/S), writes every key
#      of the link scheme with its data, the uninstall entry, the files and the shortcut;
#   2. it refuses (exit code 2) to replace a program that is running;
#   3. the updater's hand-over: the launcher starts the installer from a private folder with
#      the update's arguments, and the installer starts the program again with the forwarded
#      arguments as they were (launcher_test.exe), quiet and, on a virtual display, passive;
#   4. the uninstaller, run silently, removes all of it;
#   5. with --setup, the same install and uninstall checks for the installer that the build
#      made around the real program (--program names that program, to compare the bytes).
#
#   run_installer_tests.sh [--setup <tarnwell-orvane-…-setup.exe> --program <tarnwell-orvane.exe>]
#
# Environment: ORVANE_WEBVIEW2_LOADER (WebView2Loader.dll; default the development SDK),
# ORVANE_WINDOWS_ADAPTERS_ROOT (a folder holding the adapters' platform/windows/wide_text.*,
# win32_error.* and win32_handle.hpp;
# default this shell's own). Every Wine call is bounded; the exit code is 0 when all passed.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
shell_dir=$(cd "$here/../.." && pwd)
repo_dir=$(cd "$shell_dir/.." && pwd)
setup_real=""
program_real=""
while [ "$#" -gt 0 ]; do
    case $1 in
    --setup) setup_real=$2; shift 2 ;;
    --program) program_real=$2; shift 2 ;;
    *) echo "usage: $0 [--setup <setup.exe> --program <tarnwell-orvane.exe>]" >&2; exit 2 ;;
    esac
done
if [ -n "$setup_real" ] && [ -z "$program_real" ]; then
    echo "--setup needs --program" >&2
    exit 2
fi

loader=${ORVANE_WEBVIEW2_LOADER:?the WebView2Loader.dll to install (ORVANE_WEBVIEW2_LOADER)}
adapters_root=${ORVANE_WINDOWS_ADAPTERS_ROOT:-$shell_dir}
wine=$(command -v wine || echo /usr/bin/wine)
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
cxx=x86_64-w64-mingw32-g++-posix
convert=$(command -v convert-im6.q16 || command -v convert)

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-installer-test.XXXXXX")
prefixes=""
cleanup() {
    for prefix in $prefixes; do
        WINEPREFIX=$prefix timeout 30 "$wineserver" -k 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

failures=0
# printf, not echo: registry paths hold backslashes.
fail() {
    printf 'FAILED: %s\n' "$*"
    failures=$((failures + 1))
}
pass() {
    printf 'ok: %s\n' "$*"
}

export WINEDEBUG=-all
# A new prefix, created and ready: its folder in $WINEPREFIX.
new_prefix() {
    WINEPREFIX="$work/prefix-$1"
    export WINEPREFIX
    prefixes="$prefixes $WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" timeout 180 "$wine" wineboot --init >/dev/null 2>&1
    timeout 60 "$wineserver" -w
}

# The data of a registry value ("" for the key's default), or exit code 1 when it is missing.
reg_value() {
    if [ -z "$2" ]; then
        out=$(timeout 60 "$wine" reg query "$1" /ve 2>/dev/null) || return 1
        label="(Default)"
    else
        out=$(timeout 60 "$wine" reg query "$1" /v "$2" 2>/dev/null) || return 1
        label=$2
    fi
    printf '%s\n' "$out" | tr -d '\r' | {
        found=1
        while IFS= read -r line; do
            case $line in
            "    $label    REG_"*)
                rest=${line#"    $label    REG_"}
                type=${rest%%    *}
                data=${rest#"$type"}
                data=${data#    }
                [ "$data" = "(value not set)" ] && return 1
                printf '%s' "$data"
                found=0
                ;;
            esac
        done
        return $found
    }
}

expect_value() { # key name expected
    if actual=$(reg_value "$1" "$2"); then
        if [ "$actual" = "$3" ]; then pass "$1 [${2:-(Default)}]"; else fail "$1 [${2:-(Default)}] is '$actual', not '$3'"; fi
    else
        fail "$1 [${2:-(Default)}] is missing"
    fi
}

expect_no_key() {
    if timeout 60 "$wine" reg query "$1" >/dev/null 2>&1; then fail "$1 is still there"; else pass "$1 is gone"; fi
}

windows_folder() { # %NAME% → its Unix path
    timeout 60 "$wine" cmd /c echo "%$1%" | tr -d '\r'
}

scheme='HKCU\Software\Classes\tarnwell-orvane'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.tarnwell.quickactions'

# Checks what an installation into the default folder left, against the program file $1.
check_installed() {
    local_app=$(windows_folder LOCALAPPDATA)
    folder="$local_app\\Programs\\Orvane"
    exe="$folder\\tarnwell-orvane.exe"
    expect_value "$scheme" "" "URL:Orvane protocol"
    expect_value "$scheme" "URL Protocol" ""
    expect_value "$scheme\\DefaultIcon" "" "$exe,0"
    expect_value "$scheme\\shell\\open\\command" "" "\"$exe\" \"%1\""
    expect_value "$uninstall_key" DisplayName "Orvane"
    expect_value "$uninstall_key" DisplayVersion "2.5.2"
    expect_value "$uninstall_key" Publisher "tarnwell"
    expect_value "$uninstall_key" InstallLocation "$folder"
    expect_value "$uninstall_key" DisplayIcon "$exe,0"
    expect_value "$uninstall_key" UninstallString "\"$folder\\uninstall.exe\""
    expect_value "$uninstall_key" QuietUninstallString "\"$folder\\uninstall.exe\" /S"
    unix_folder=$(winepath -u "$folder" 2>/dev/null || WINEPREFIX=$WINEPREFIX timeout 60 "$wine" winepath -u "$folder")
    if cmp -s "$1" "$unix_folder/tarnwell-orvane.exe"; then pass "the program is installed"; else fail "the program is not installed as built"; fi
    if cmp -s "$loader" "$unix_folder/WebView2Loader.dll"; then pass "WebView2Loader.dll is installed"; else fail "WebView2Loader.dll is not installed"; fi
    [ -f "$unix_folder/uninstall.exe" ] && pass "the uninstaller is there" || fail "no uninstaller"
    start_menu=$(winepath -u "$(windows_folder APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs" 2>/dev/null)
    [ -f "$start_menu/Orvane.lnk" ] && pass "the Start-menu shortcut is there" || fail "no Start-menu shortcut"
}

# Runs the uninstaller as Windows does (it copies itself to the temporary folder and goes on
# from there) and waits, bounded, for every program of the prefix to end.
uninstall_and_check() {
    timeout 60 "$wine" "$folder\\uninstall.exe" /S || fail "the uninstaller failed"
    timeout 60 "$wineserver" -w || fail "the uninstaller did not end within 60 s"
    expect_no_key "$scheme"
    expect_no_key "$uninstall_key"
    [ ! -e "$unix_folder" ] && pass "the program's folder is gone" || fail "left behind: $(ls -A "$unix_folder" | tr '\n' ' ')"
    [ ! -e "$start_menu/Orvane.lnk" ] && pass "the shortcut is gone" || fail "the shortcut is still there"
}

# --- build: the stand-in program, its installer, the launcher's test program -----------------
"$cxx" -std=c++23 -O1 -static -municode -Wall -Wextra -Werror "$here/stand_in_program.cpp" -o "$work/stand-in.exe" -lshell32
"$convert" "$repo_dir/ui/assets/favicon.png" -define icon:auto-resize=256,64,48,32,16 "$work/orvane.ico"
makensis -V2 -DWAIT_ROUNDS=8 -DVERSION=2.5.2 -DPROGRAM_FILE="$work/stand-in.exe" -DLOADER_FILE="$loader" \
    -DICON_FILE="$work/orvane.ico" -DOUTPUT_FILE="$work/tarnwell-orvane-stand-in-setup.exe" \
    "$shell_dir/platform/windows/installer/orvane.nsi" >/dev/null
setup="$work/tarnwell-orvane-stand-in-setup.exe"
if x86_64-w64-mingw32-windres -i "$setup" -O rc 2>/dev/null | grep -q 'VALUE "ProductVersion", "2.5.2.0"'; then
    pass "the installer's version record says 2.5.2.0"
else
    fail "the installer's version record does not say 2.5.2.0"
fi
launcher_test=""
if [ -f "$adapters_root/platform/windows/wide_text.cpp" ] && [ -f "$adapters_root/platform/windows/win32_error.cpp" ]; then
    "$cxx" -std=c++23 -O1 -static -municode -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN \
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror \
        -I "$shell_dir" -I "$adapters_root" "$here/launcher_test.cpp" "$shell_dir/platform/windows/installer_launcher.cpp" \
        "$shell_dir/update/installer_command.cpp" "$shell_dir/core/windows_command_line.cpp" \
        "$adapters_root/platform/windows/wide_text.cpp" \
        "$adapters_root/platform/windows/win32_error.cpp" \
        -o "$work/launcher_test.exe" -lbcrypt -ladvapi32 -lshell32
    launcher_test="$work/launcher_test.exe"
else
    echo "skipped: the launcher's hand-over (no platform/windows/wide_text.cpp under $adapters_root)"
fi

# --- 1 to 4: the stand-in's installer --------------------------------------------------------
new_prefix stand-in
if timeout 120 "$wine" "$setup" /S; then pass "the silent installation"; else fail "the silent installation"; fi
check_installed "$work/stand-in.exe"

running=$(winepath -w "$work/running" 2>/dev/null)
hold=$(winepath -w "$work/hold" 2>/dev/null)
ORVANE_STAND_IN_RUNNING=$running ORVANE_STAND_IN_HOLD=$hold timeout 150 "$wine" "$exe" &
held=$!
rounds=0
while [ ! -e "$work/running" ] && [ $rounds -lt 600 ]; do sleep 0.1; rounds=$((rounds + 1)); done
if [ -e "$work/running" ]; then
    set +e
    timeout 120 "$wine" "$setup" /S
    status=$?
    set -e
    [ $status -eq 2 ] && pass "a running program is not replaced (exit code 2)" || fail "with the program running the installer ended with $status"
else
    fail "the installed program did not start"
fi
touch "$work/hold"
wait $held || true

if [ -n "$launcher_test" ]; then
    if timeout 180 "$wine" "$launcher_test" "$(winepath -w "$setup")"; then
        pass "the updater's hand-over to the installer"
    else
        fail "the updater's hand-over to the installer"
    fi
    timeout 60 "$wineserver" -w || true
    # The passive installer shows its progress: on a display of its own, when there is one.
    if command -v xvfb-run >/dev/null 2>&1; then
        if timeout 240 xvfb-run -a "$wine" "$launcher_test" "$(winepath -w "$setup")" passive; then
            pass "the updater's hand-over to the passive installer"
        else
            fail "the updater's hand-over to the passive installer"
        fi
        timeout 60 "$wineserver" -w || true
    else
        echo "skipped: the passive installer (no xvfb-run)"
    fi
fi
uninstall_and_check

# --- 5: the installer of the real program ----------------------------------------------------
if [ -n "$setup_real" ]; then
    new_prefix real
    if timeout 120 "$wine" "$setup_real" /S; then pass "the silent installation of the program"; else fail "the silent installation of the program"; fi
    check_installed "$program_real"
    uninstall_and_check
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all installer checks passed"
