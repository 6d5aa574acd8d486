#!/usr/bin/env bash
# The demo: the start-up end to end against the demo content served on loopback by vantor-serve.
set -euo pipefail
build=${1:-build/default}
bin="$build/bin"
work="$build/demo-run"
rm -rf "$work"
mkdir -p "$work/server"

# The content server: the probe's check file (the packages follow once they are generated).
touch "$work/server/CheckNetConnection.txt"
"$bin/vantor-serve" "$work/server" --port 0 --port-file "$work/port" > "$work/serve.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

# Built-in resources: the demo's, with "cdn" naming a dead address first, so the probe shows.
cp -r demo/resources "$work/resources"
printf 'http://127.0.0.1:9/\nhttp://127.0.0.1:%s/\n' "$port" > "$work/resources/cdn.txt"

echo "== start-up against http://127.0.0.1:$port/"
code=0
"$bin/vantor-player" --resources "$work/resources" --data "$work/data" --streaming "$work/shipped" \
  --yes --max-seconds 20 --log "$work/player.log" || code=$?
echo "player exit code: $code (log: $work/player.log)"
grep -F '[performance] Update CDN_URL' "$work/player.log"
