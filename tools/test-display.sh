#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, as the desktop tests need one: Xvfb,
# 1280x1024 at 24 bits, no TCP, with the keyboard of e2e/lib/keymap.xkb (the German letters
# the tests type on keys of their own). DISPLAY names it for the command; the display ends
# with the command, whose exit status this script returns.
#   tools/test-display.sh node --test desktop/unit-alarm.test.mjs
# Displays started side by side, in one network namespace or in several, each get a number
# of their own.
set -uo pipefail
keymap="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/e2e/lib/keymap.xkb"
readonly start_limit_seconds=30
# xvfb-run -a counts from 99; these displays keep out of its way.
readonly first_display=200 last_display=399

server=""
finish() {
  if [[ -n "$server" ]]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  [[ -n "${log:-}" ]] && rm -f "$log"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

log=$(mktemp "${TMPDIR:-/tmp}/orvane-display.XXXXXX") || exit 1

# Starts Xvfb on display $1 and returns once it accepts clients; fails when the server ends
# first (another server took the number meanwhile: the server's lock file is the arbiter).
# A server started with SIGUSR1 ignored sends that signal to its parent once it is ready
# (as xvfb-run waits for it). -noreset: without it the server starts over with its default
# keyboard whenever its last client leaves (between two test files, say), and the keymap
# loaded below would be gone. The number is given, not left to -displayfd: that way takes no
# lock file and, from another network namespace, reuses a number whose server is running.
start_server() {
  local number=$1 ready=false timer
  trap 'ready=true' USR1
  (trap '' USR1 && exec Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -noreset) >"$log" 2>&1 &
  server=$!
  sleep "$start_limit_seconds" &
  timer=$!
  # Returns on the signal, or when the server or the time limit ends first.
  wait -n "$server" "$timer"
  kill "$timer" 2>/dev/null
  trap - USR1
  if ! $ready; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=""
    return 1
  fi
}

for ((number = first_display; number <= last_display; number++)); do
  [[ -e "/tmp/.X$number-lock" ]] && continue
  start_server "$number" && break
  if ! grep -q "already active" "$log"; then
    echo "test-display: Xvfb did not start on :$number within $start_limit_seconds s:" >&2
    cat "$log" >&2
    exit 1
  fi
done
if [[ -z "$server" ]]; then
  echo "test-display: no free display between :$first_display and :$last_display" >&2
  exit 1
fi
export DISPLAY=":$number"
unset XAUTHORITY

if ! xkbcomp -w 0 "$keymap" "$DISPLAY"; then
  echo "test-display: xkbcomp could not load $keymap on $DISPLAY" >&2
  exit 1
fi

"$@"
