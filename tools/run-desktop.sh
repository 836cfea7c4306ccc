#!/usr/bin/env bash
# Starts the sandbox in the background, opens the program against it and stops the
# sandbox again when the program ends. Without a display the program gets a virtual one
# (Xvfb); without a session bus it gets one of its own with a Secret Service
# (tools/demo-session.sh). Either way tarnwell-orvane:// links opened in the program's
# session (by the browser of the sign-in, or `gio open`) reach it through a desktop entry
# under build/, never through the user's own files.
set -euo pipefail
cd "$(dirname "$0")/.."

program=$PWD/build/shell/tarnwell-orvane
sandbox_pid=""
cleanup() {
  [[ -n "$sandbox_pid" ]] && kill "$sandbox_pid" 2>/dev/null && wait "$sandbox_pid" 2>/dev/null
  return 0
}
trap cleanup EXIT

if [[ -f sandbox/package.json ]]; then
  log=$(mktemp -t orvane-sandbox.XXXXXX.log)
  (cd sandbox && exec npm start --silent) >"$log" 2>&1 &
  sandbox_pid=$!
  for _ in $(seq 1 300); do
    grep -q '^sandbox ready' "$log" && break
    kill -0 "$sandbox_pid" 2>/dev/null || { cat "$log" >&2; echo "the sandbox did not start" >&2; exit 1; }
    sleep 0.1
  done
  grep -m1 '^sandbox ready' "$log" || { echo "the sandbox did not report ready (log: $log)" >&2; exit 1; }
  # The shell's HTTP client trusts the sandbox's own certificate authority (it reads
  # CURL_CA_BUNDLE first, then SSL_CERT_FILE, as the curl tool does).
  export CURL_CA_BUNDLE="$PWD/sandbox/.state/ca.pem"
  # The web view, where the page fetches the map's tiles from the sandbox itself, reads
  # neither: it accepts exactly the sandbox's server certificate, for localhost only.
  export ORVANE_WEBVIEW_TRUSTED_CERTIFICATE="$PWD/sandbox/.state/server.pem"
  # The system browser of the sign-in does not read CURL_CA_BUNDLE; trusting the CA there
  # is a step of its own that only the user takes.
  if ! tools/sandbox-trust.sh status >/dev/null 2>&1; then
    echo "the system browser does not trust the sandbox's current CA (or an older one of it): run \`make trust-sandbox\` (undo: \`make untrust-sandbox\`)" >&2
  fi
fi

# The program as the handler of tarnwell-orvane:// links, for this run only: a desktop entry
# in a folder of the build that leads XDG_DATA_DIRS, where GLib (gio open) and xdg-open
# look for handlers, and a mimeapps.list there that makes it the default. A second start
# hands the link to the running program.
write_link_handler() {
  local applications=$1/applications
  # Exec quotes the path: first the argument quoting of the desktop entry format (a
  # backslash before \ " $ `), then the escaping of its string values (\ as \\).
  local quoted=${program//\\/\\\\}
  quoted=${quoted//\"/\\\"}
  quoted=${quoted//\$/\\\$}
  quoted=${quoted//\`/\\\`}
  quoted=${quoted//\\/\\\\}
  mkdir -p "$applications"
  {
    sed '/^Exec=/d' shell/platform/linux/data/com.tarnwell.quickactions.desktop
    printf 'Exec="%s" %%u\n' "$quoted"
  } >"$applications/com.tarnwell.quickactions.desktop"
  printf '[Default Applications]\nx-scheme-handler/tarnwell-orvane=com.tarnwell.quickactions.desktop\n' \
    >"$applications/mimeapps.list"
}
# The window's icon, found by the application id as the installed one is (make install).
write_icon() {
  local apps=$1/icons/hicolor/512x512/apps
  mkdir -p "$apps"
  cp ui/assets/favicon.png "$apps/com.tarnwell.quickactions.png"
}
desktop_data=$PWD/build/desktop-data
write_link_handler "$desktop_data"
write_icon "$desktop_data"
export XDG_DATA_DIRS="$desktop_data:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"

launch=()
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: running the program on a virtual display (Xvfb)." >&2
  launch+=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
# Without a session bus every start would be a first instance of its own, links would not
# reach the running program and there would be no Secret Service. A desktop's own bus is
# used as it is.
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" && ! ( -n "${XDG_RUNTIME_DIR:-}" && -S "$XDG_RUNTIME_DIR/bus" ) ]]; then
  echo "No session bus found: running the program on a session bus of its own." >&2
  launch+=(dbus-run-session -- tools/demo-session.sh)
fi
"${launch[@]}" "$program" "$@"
