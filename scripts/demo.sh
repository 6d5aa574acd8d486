#!/usr/bin/env bash
# The demo: the start-up end to end against the demo content served on loopback by vantor-serve.
# It builds the content (the four packages, the signed logic module), serves it, and runs the player
# twice from a fresh data folder: cold (downloads) and warm (everything cached).
set -euo pipefail
build=${1:-build/default}
bin="$build/bin"
work="$build/demo-run"
rm -rf "$work"
mkdir -p "$work"

PRESET=$(basename "$build") bash scripts/demo-content.sh "$build/logic/Assembly-Logic.so" "$build/logic/Assembly-Logic.debug"
content="$build/demo-content"

"$bin/vantor-serve" "$content/server" --port 0 --port-file "$work/port" > "$work/serve.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

# Built-in resources: the demo's, with "cdn" naming the server (a line feed after it: it is probed).
cp -r demo/resources "$work/resources"
printf 'http://127.0.0.1:%s\n' "$port" > "$work/resources/cdn.txt"

run() {
  local name=$1
  echo
  echo "== $name start-up against http://127.0.0.1:$port/"
  "$bin/vantor-player" --resources "$work/resources" --data "$work/data" --streaming "$content/shipped" \
    --yes --max-seconds 120 --log "$work/$name.log"
}
run cold
run warm
echo
echo "logs: $work/cold.log $work/warm.log"
