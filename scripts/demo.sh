#!/usr/bin/env bash
# The demo: the start-up end to end against the demo content served on loopback.
set -euo pipefail
build=${1:-build/default}
bin="$build/bin"
work="$build/demo-run"
rm -rf "$work"
mkdir -p "$work"
cp -r demo/resources "$work/resources"
echo "== start-up (no content server yet: runs the steps that exist)"
"$bin/vantor-player" --resources "$work/resources" --data "$work/data" --streaming "$work/shipped" \
  --yes --max-seconds 5 --log "$work/player.log" || code=$?
echo "player exit code: ${code:-0} (log: $work/player.log)"
