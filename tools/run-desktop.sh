#!/usr/bin/env bash
# Starts the sandbox in the background, opens the program against it and stops the
# sandbox again when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."

program=build/shell/tarnwell-orvane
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
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: running the program on a virtual display (Xvfb)." >&2
  xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$@"
else
  "$program" "$@"
fi
