#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, address and undefined-behaviour sanitizers) and runs one
# target for a number of seconds: scripts/fuzz.sh [seconds] [target]. Defaults: 60 s, netmsg.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
target="${2:-netmsg}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "fuzz_${target}" -j "$(nproc)"

corpus="build/fuzz/corpus/${target}"
mkdir -p "$corpus"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"build/fuzz/bin/fuzz_${target}" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="build/fuzz/" "$corpus"
