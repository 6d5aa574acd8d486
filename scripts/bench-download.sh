#!/usr/bin/env bash
# Side by side: the package manager's download of a 300-file, 200 MB package and a 3,000-file package of 10 KB files from nginx on
# loopback, 30 files at a time at 60 frames per second, against curl --parallel --parallel-immediate --parallel-max 30 on
# the same files.
# Prints times, CPU times and context switches of both, the ratios, the download's own memory beside curl's process peak,
# the disk's floor (the least of several runs writing the same bytes to one file and flushing it, as dd conv=fdatasync
# does) and the load average. Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target bench_kessa_download
exec build/release/bin/bench_kessa_download "$@"
