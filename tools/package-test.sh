#!/usr/bin/env bash
# Builds the Debian package (make package), installs it on this machine with dpkg, checks
# what the system sees of it, lints it, purges it and checks that nothing of it is left.
# It changes the machine's packages, so it runs only as root (CI runs as root on a throwaway
# machine), and it never touches a tarnwell-orvane that was there before it started.
set -uo pipefail
cd "$(dirname "$0")/.."

readonly package=tarnwell-orvane
readonly program=/usr/bin/tarnwell-orvane
readonly desktop_entry=com.tarnwell.quickactions.desktop
readonly link_type=x-scheme-handler/tarnwell-orvane
readonly flavour=${PACKAGE_FLAVOUR:-production}
# dpkg refuses at once while another apt or dpkg holds its lock; a machine that is busy
# installing gets this long to finish.
readonly dpkg_lock_wait_seconds=300

passed=0
failed=0
installed_by_us=false

check() {
  local name=$1
  shift
  if "$@"; then
    echo "ok - $name"
    passed=$((passed + 1))
  else
    echo "not ok - $name"
    failed=$((failed + 1))
  fi
}

finish() {
  echo "$passed passed, $failed failed"
  exit $((failed > 0))
}

package_status() {
  dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null
}

run_dpkg() {
  local deadline=$((SECONDS + dpkg_lock_wait_seconds)) output
  while true; do
    if output=$(dpkg "$@" 2>&1); then
      return 0
    fi
    if ! grep -q "lock" <<<"$output" || ((SECONDS >= deadline)); then
      echo "$output" >&2
      return 1
    fi
    sleep 2
  done
}

purge_if_ours() {
  if $installed_by_us; then
    run_dpkg --purge "$package" >/dev/null
    installed_by_us=false
  fi
}
trap purge_if_ours EXIT

if (($(id -u) != 0)); then
  echo "SKIPPED: the package test installs and purges $package with dpkg, which needs root;"
  echo "         run 'make test' as root (CI does) to run it."
  echo "0 passed, 0 failed, 1 skipped"
  exit 0
fi

status=$(package_status)
if [[ -n "$status" && "$status" != not-installed ]]; then
  echo "REFUSED: $package is already on this machine (dpkg status: $status); the package test" >&2
  echo "         leaves it alone. Remove it ('dpkg --purge $package') to run the test." >&2
  exit 1
fi

make --no-print-directory package PACKAGE_FLAVOUR="$flavour" || {
  echo "not ok - the package builds"
  failed=1
  finish
}
deb=$(ls -t "build/package-$flavour/dist/${package}_"*.deb | head -n 1)
echo "package: $deb"
dpkg-deb --field "$deb" Depends | sed 's/^/Depends: /'

# --- installed ---------------------------------------------------------------------------
installed_by_us=true
check "dpkg installs the package" run_dpkg --install "$deb"
check "the package is installed and configured" test "$(package_status)" = installed

# The program takes no options of its own (any argument goes to the running instance and
# may open a window), so there is no harmless call to make: it must be there and runnable.
on_path() {
  [[ "$(command -v "$package")" == "$program" && -x "$program" ]]
}
check "$package is found on the PATH and is executable" on_path

# What tests drive a program through is not in a production build: no WebDriver switch, no
# server certificate that the web view would trust from the environment.
no_test_hooks() {
  [[ "$flavour" != production ]] && return 0
  ! strings "$program" | grep -Eq -- '--automation|ORVANE_WEBVIEW_TRUSTED_(CERTIFICATE|HOSTS)'
}
check "the production program has neither --automation nor ORVANE_WEBVIEW_TRUSTED_CERTIFICATE" no_test_hooks

registered_for_links() {
  gio mime "$link_type" | sed -n '/^Registered applications:/,/^[^[:space:]]/p' | grep -qx "[[:space:]]*$desktop_entry"
}
check "the desktop entry is registered for $link_type" registered_for_links

# The window asks the icon theme for the icon named by the application id, as the desktop
# entry does.
icon_under_application_id() {
  local id=${desktop_entry%.desktop} icon
  grep -qx "Icon=$id" "/usr/share/applications/$desktop_entry" || return 1
  icon=$(dpkg-query -L "$package" | grep -E "^/usr/share/icons/hicolor/[0-9]+x[0-9]+/apps/$id\.png$" | head -n 1)
  [[ -n "$icon" && -f "$icon" ]]
}
check "the icon is in the icon theme under the application id" icon_under_application_id

# Warnings too: lintian tells, for one, a desktop entry that takes links but does not pass them.
lint() {
  lintian --fail-on error,warning "$deb"
}
check "lintian reports no error or warning" lint

# --- purged ------------------------------------------------------------------------------
mapfile -t package_paths < <(dpkg-query -L "$package")
check "dpkg purges the package" run_dpkg --purge "$package"
installed_by_us=false
check "dpkg no longer knows the package" test -z "$(package_status)"

# What stays may only be a folder that another package owns as well (/usr/bin, the
# hicolor theme's folders, ...).
nothing_left() {
  local path left=0
  for path in "${package_paths[@]}"; do
    [[ -e "$path" || -L "$path" ]] || continue
    if [[ -d "$path" && ! -L "$path" ]] && dpkg-query -S "$path" >/dev/null 2>&1; then
      continue
    fi
    echo "left behind: $path" >&2
    left=1
  done
  return $left
}
check "no file of the package is left after the purge" nothing_left

not_registered_for_links() {
  ! gio mime "$link_type" 2>/dev/null | grep -q "$desktop_entry"
}
check "the desktop entry is no longer registered for $link_type" not_registered_for_links

finish
