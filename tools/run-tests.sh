#!/usr/bin/env bash
# make test: installs what is missing, builds, and runs every test suite, the independent ones
# side by side. A step starts once the steps it needs have passed (one whose step failed does
# not run, and counts as failed); the run goes on after a failure and fails when any step
# failed. Each step writes to a log of its own (build/test-logs/), printed whole when the step
# ends; a table of the steps with their seconds closes the run.
#
# The path to the desktop tests comes first: the user interface, then the shell, then the
# end-to-end tests, whose files run several at a time (e2e/run-files.mjs). Every other step runs
# beside them; the builds of the sanitizer and fuzz trees, the fuzzing and the Debian package
# at a lower CPU priority, so that on a machine of two cores they take what the tests leave.
# Tests keep the normal priority: a starved test would run into its own time limits.
set -uo pipefail
cd "$(dirname "$0")/.."

readonly logs=build/test-logs
cores=$(nproc)
# Without root there is no network namespace of its own for a step.
isolated=false
if (($(id -u) == 0)) && unshare -n true 2>/dev/null; then
  isolated=true
fi

# In a network namespace of its own with only the loopback device, where one can be had: the
# step's servers keep off the machine's ports.
in_own_network() {
  if $isolated; then
    unshare -n -- sh -c 'ip link set lo up && exec "$0" "$@"' "$@"
  else
    "$@"
  fi
}

step_installs() { tools/install-deps.sh; }
step_ui_build() { make --no-print-directory ui; }
step_shell_build() { make --no-print-directory shell; }
step_unit_tests() { ctest --test-dir build/shell --output-on-failure -j "$cores"; }
step_sanitizer_build() { make --no-print-directory sanitize; }
# Any report of AddressSanitizer or UndefinedBehaviorSanitizer fails the test that caused it.
step_sanitizer_tests() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$PWD/shell/tests/lsan.supp" \
    ctest --test-dir build/sanitize --output-on-failure -j "$cores"
}
step_fuzz_build() { make --no-print-directory fuzz; }
step_fuzzing() { tools/fuzz-bridge.sh 60; }
# ng lint fails on a warning as on an error (maxWarnings 0 in ui/angular.json).
step_ui_lint() { (cd ui && npm run lint); }
step_ui_tests() { (cd ui && npm test); }
step_sandbox_tests() { (cd sandbox && in_own_network npm test); }
# Builds the Debian package, installs it on this machine and purges it again: as root only.
step_package() { tools/package-test.sh; }
step_e2e() { (cd e2e && npm test); }
step_windows_deps() { make --no-print-directory windows-deps; }
step_windows_build() { make --no-print-directory windows-program; }
# Under Wine, each test on a display of its own where it opens windows (xvfb-run).
step_windows_tests() { in_own_network ctest --test-dir build/windows/program --output-on-failure -j "$cores"; }

# id | what the table calls it | steps it needs | priority (nice)
steps=(
  "installs|installs||0"
  "ui_build|user interface build|installs|0"
  "shell_build|shell build|ui_build|0"
  "e2e|desktop end-to-end tests|shell_build|0"
  "unit_tests|shell unit tests|shell_build|0"
  "ui_lint|user interface lint|installs|0"
  "sandbox_tests|sandbox tests|installs|0"
  "fuzz_build|fuzz build|installs|10"
  "fuzzing|bridge fuzzing (60 s)|fuzz_build|10"
  "sanitizer_build|sanitizer build|ui_build|10"
  "sanitizer_tests|shell unit tests under sanitizers|sanitizer_build|0"
  # The Angular builds and tests one after the other: they share the build cache in ui/.angular.
  "ui_tests|user interface unit tests|ui_build|0"
  "package|Debian package|ui_tests|10"
  # The Windows program: its libraries beside the Linux builds, its tests under Wine.
  "windows_deps|Windows libraries|installs|10"
  "windows_build|Windows build|windows_deps,shell_build|10"
  "windows_tests|Windows tests under Wine|windows_build|0"
)

declare -A title needs priority state started seconds
order=()
for entry in "${steps[@]}"; do
  IFS='|' read -r id name after nice_level <<<"$entry"
  order+=("$id")
  title[$id]=$name
  needs[$id]=$after
  priority[$id]=$nice_level
  state[$id]=waiting
done

mkdir -p "$logs"
declare -A running_step
run_started=$SECONDS

start_step() {
  local id=$1
  state[$id]=running
  started[$id]=$SECONDS
  echo "--- ${title[$id]}: started"
  (
    ((priority[$id] > 0)) && renice -n "${priority[$id]}" -p "$BASHPID" >/dev/null
    "step_$id"
  ) >"$logs/$id.log" 2>&1 </dev/null &
  running_step[$!]=$id
}

end_step() {
  local id=$1 status=$2
  seconds[$id]=$((SECONDS - started[$id]))
  if ((status == 0)); then state[$id]=passed; else state[$id]=failed; fi
  echo
  echo "=== ${title[$id]}: ${state[$id]} in ${seconds[$id]} s ($logs/$id.log)"
  cat "$logs/$id.log"
  echo "=== end of ${title[$id]}"
  echo
}

# Starts every waiting step whose steps it needs have passed; a step whose needed step failed
# or did not run does not run either.
start_ready_steps() {
  local id need ready
  for id in "${order[@]}"; do
    [[ ${state[$id]} == waiting ]] || continue
    ready=true
    for need in ${needs[$id]//,/ }; do
      case ${state[$need]} in
        passed) ;;
        failed | "not run") state[$id]="not run"; ready=false; break ;;
        *) ready=false ;;
      esac
    done
    if [[ ${state[$id]} == "not run" ]]; then
      echo "--- ${title[$id]}: not run (${title[$need]} did not pass)"
      start_ready_steps
      return
    fi
    $ready && start_step "$id"
  done
}

start_ready_steps
while ((${#running_step[@]} > 0)); do
  wait -n -p ended "${!running_step[@]}"
  status=$?
  [[ -n "${ended:-}" && -n "${running_step[$ended]:-}" ]] || continue
  id=${running_step[$ended]}
  unset "running_step[$ended]"
  end_step "$id" "$status"
  start_ready_steps
done

echo "step                                   seconds  result"
passed=0
failed=0
for id in "${order[@]}"; do
  printf '%-38s %7s  %s\n' "${title[$id]}" "${seconds[$id]:--}" "${state[$id]}"
  if [[ ${state[$id]} == passed ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
printf '%-38s %7s\n' "the whole run ($cores cores)" "$((SECONDS - run_started))"
echo
echo "steps: $passed passed, $failed failed"
((failed == 0))
