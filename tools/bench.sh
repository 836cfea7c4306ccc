#!/usr/bin/env bash
# The side-by-side start-up benchmark (e2e/bench/side-by-side.mjs): builds its two small
# helpers (the exec stamp and the page probe's preload library) into build/bench, then runs it.
# Without a display it gets a virtual one (Xvfb); without a session bus, one of its own for the
# benchmark's process (each run starts its own bus besides). The 8443 sandbox and the X server
# are shared with the desktop end-to-end tests: the lock keeps them apart.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/bench
mkdir -p "$out"
cc -O2 -Wall -Wextra -Werror -o "$out/exec-stamp" tools/bench/exec-stamp.c
cc -O2 -Wall -Wextra -Werror -shared -fPIC -o "$out/page-probe-preload.so" tools/bench/page-probe-preload.c \
  $(pkg-config --cflags --libs webkitgtk-6.0)

run=(node e2e/bench/side-by-side.mjs)
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  run=(dbus-run-session -- "${run[@]}")
fi
if [[ -z "${DISPLAY:-}" ]]; then
  run=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "${run[@]}")
fi
exec flock /tmp/e2e.lock "${run[@]}"
