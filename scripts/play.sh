#!/usr/bin/env bash
# The demo by hand: serves the demo content on loopback with vantor-serve, runs the player in this
# terminal against it (the windows answered from the keyboard) and stops the server when the player
# ends, passing on the player's exit code. The content is generated first when it is missing, as
# `make demo` generates it. The data folder is kept, so a second run starts warm; remove it for a
# cold one.
#   scripts/play.sh [build folder, default build/default] [more player options...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
[ $# -gt 0 ] && shift
bin="$build/bin"
content="$build/demo-content"
work="$build/play"

if [ ! -d "$content/server" ] || [ ! -d "$content/shipped" ]; then
  echo "play: generating the demo content into $content"
  PRESET=$(basename "$build") bash scripts/demo-content.sh "$build/logic/Assembly-Logic.so" "$build/logic/Assembly-Logic.debug"
fi

mkdir -p "$work"
rm -f "$work/port"
"$bin/vantor-serve" "$content/server" --port 0 --port-file "$work/port" > "$work/serve.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
if [ ! -s "$work/port" ]; then
  echo "play: the content server did not start; its output is in $work/serve.log" >&2
  exit 1
fi
port=$(cat "$work/port")

# Built-in resources: the demo's, with "cdn" naming the server (a line feed after it: it is probed).
rm -rf "$work/resources"
cp -r demo/resources "$work/resources"
printf 'http://127.0.0.1:%s\n' "$port" > "$work/resources/cdn.txt"

echo "play: the demo content is served at http://127.0.0.1:$port/; the player keeps its data in $work/data"
echo "play: and its log in $work/player.log; answer a window by typing 1 or 2, then Enter"
status=0
"$bin/vantor-player" --resources "$work/resources" --streaming "$content/shipped" --data "$work/data" \
  --log "$work/player.log" "$@" || status=$?
exit "$status"
