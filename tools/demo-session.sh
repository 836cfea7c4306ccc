#!/usr/bin/env bash
# Runs the program inside the session bus that tools/run-desktop.sh started for it (through
# dbus-run-session) on a machine without one. Without a Secret Service on that bus the
# program cannot keep its settings key, so this starts GNOME Keyring for the session: its
# keyring lies in a temporary folder, is encrypted with a random password that exists only
# in this process, and is removed with the folder when the program ends.
#
#   tools/demo-session.sh <program> [arguments...]
set -euo pipefail

program=$1
shift

keyring_home=""
keyring_pid=""
cleanup() {
  if [[ -n "$keyring_pid" ]]; then
    kill "$keyring_pid" 2>/dev/null || true
    wait "$keyring_pid" 2>/dev/null || true
  fi
  [[ -n "$keyring_home" ]] && rm -rf "$keyring_home"
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

bus_has_name() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q true
}

start_keyring() {
  keyring_home=$(mktemp -d -t orvane-keyring.XXXXXX)
  mkdir -m 0700 "$keyring_home/data" "$keyring_home/runtime"
  local password
  password=$(head -c 32 /dev/urandom | base64)
  # --unlock reads the password from standard input and creates the login keyring with it;
  # the keyring and the daemon's sockets stay in the temporary folder, away from the user's.
  printf '%s' "$password" |
    XDG_DATA_HOME="$keyring_home/data" XDG_RUNTIME_DIR="$keyring_home/runtime" \
      gnome-keyring-daemon --foreground --unlock --components=secrets >"$keyring_home/log" 2>&1 &
  keyring_pid=$!
  password=""
  for _ in $(seq 1 100); do
    bus_has_name org.freedesktop.secrets && return 0
    kill -0 "$keyring_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the Secret Service (gnome-keyring-daemon) did not start; the program runs without it:" >&2
  cat "$keyring_home/log" >&2
  return 0
}

if ! bus_has_name org.freedesktop.secrets; then
  start_keyring
fi

# Not exec: the keyring and its folder go when the program ends.
"$program" "$@"
