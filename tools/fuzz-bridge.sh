#!/usr/bin/env bash
# Fuzzes the bridge for a number of seconds (default 60) with the committed corpus and
# dictionary; fails when the fuzz target finds a fault. New inputs go to a scratch folder in
# the build tree, never into the committed corpus; a crashing input is left as
# build/fuzz/findings/crash-* (keep it in shell/fuzz/corpus once the fault is fixed).
#   tools/fuzz-bridge.sh [seconds] [extra libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
fuzzer=build/fuzz/fuzz/orvane_bridge_fuzzer
if [[ ! -x $fuzzer ]]; then
  echo "$fuzzer is not built: run 'make fuzz' first" >&2
  exit 1
fi
mkdir -p build/fuzz/corpus build/fuzz/findings
symbolizer=$(command -v llvm-symbolizer-16 || command -v /usr/lib/llvm-16/bin/llvm-symbolizer || true)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}${symbolizer:+:external_symbolizer_path=$symbolizer}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
exec "$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=30 -print_final_stats=1 \
  -dict=shell/fuzz/bridge.dict -artifact_prefix=build/fuzz/findings/ "$@" \
  build/fuzz/corpus shell/fuzz/corpus
