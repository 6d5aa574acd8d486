#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, address and undefined-behaviour sanitizers) and runs one
# target for a number of seconds: scripts/fuzz.sh [seconds] [target]. Defaults: 60 s, netmsg.
# The fuzzer's own output goes to build/fuzz/<target>.log; the terminal gets a summary (runs, speed,
# coverage, corpus), or on a finding the report with its symbolized stack and the crashing input.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
target="${2:-netmsg}"

bash scripts/install-deps.sh build fuzz
mkdir -p build/fuzz
build_log="build/fuzz/build-${target}.log"
if ! { cmake --preset fuzz && cmake --build --preset fuzz --target "fuzz_${target}" -j "$(nproc)"; } >"$build_log" 2>&1; then
  echo "fuzz_${target}: the build failed; the last lines of $build_log:" >&2
  tail -n 30 "$build_log" >&2
  exit 1
fi

corpus="build/fuzz/corpus/${target}"
log="build/fuzz/${target}.log"
mkdir -p "$corpus"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
for symbolizer in /usr/bin/llvm-symbolizer-14 /usr/bin/llvm-symbolizer; do
  if [ -x "$symbolizer" ]; then
    export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$symbolizer}"
    break
  fi
done

status=0
"build/fuzz/bin/fuzz_${target}" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="build/fuzz/" "$corpus" >"$log" 2>&1 || status=$?

if [ "$status" -ne 0 ]; then
  echo "fuzz_${target}: FAILED (exit $status); the report (full output in $log):"
  sed -n '/^==[0-9]*==ERROR\|runtime error\|^SUMMARY\|deadly signal/,$p' "$log" | head -n 80
  exit "$status"
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
memory=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
corpus_size=$(find "$corpus" -type f | wc -l)
echo "fuzz_${target}: ok, ${seconds} s, ${runs:-?} runs (${speed:-?}/s), coverage ${cov:-?} edges," \
  "corpus ${corpus_size} inputs, peak memory ${memory:-?} MB (full output in $log)"
