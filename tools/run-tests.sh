#!/usr/bin/env bash
# Runs every test suite, even after a failure, and fails when any suite failed.
# The desktop end-to-end tests get a virtual display (tools/test-display.sh); each test starts its own
# session bus, so no service has to be running beforehand.
set -uo pipefail
cd "$(dirname "$0")/.."

failed=()
run_suite() {
  local name=$1
  shift
  echo
  echo "=== $name"
  if ! "$@"; then
    failed+=("$name")
  fi
}

run_suite "shell unit tests" ctest --test-dir build/shell --output-on-failure
# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer (make sanitize):
# any report fails the test that caused it.
run_suite "shell unit tests under sanitizers" \
  env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/shell/tests/lsan.supp" \
  ctest --test-dir build/sanitize --output-on-failure
run_suite "bridge fuzzing (60 s)" tools/fuzz-bridge.sh 60
# ng lint fails on a warning as on an error (maxWarnings 0 in ui/angular.json).
run_suite "user interface lint" bash -c 'cd ui && npm run lint'
run_suite "user interface unit tests" bash -c 'cd ui && npm test'
[[ -f sandbox/package.json ]] && run_suite "sandbox tests" bash -c 'cd sandbox && npm test'
# Installs the Debian package on this machine and purges it again: as root only.
run_suite "Debian package" tools/package-test.sh
run_suite "desktop end-to-end tests" tools/test-display.sh bash -c 'cd e2e && npm test'

echo
if ((${#failed[@]})); then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
