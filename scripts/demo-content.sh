#!/usr/bin/env bash
# Builds the demo content for a logic module into build/<preset>/demo-content:
#   server/   the content server's folder (serve it as the base address of the built-in "cdn"); its
#             asset/ folder holds the catalog content set of the catalog-backed stream
#   shipped/  the application's shipped folder (the player's --streaming folder)
#   sources/  each package's sources with its complete description.json (for vantor-pack)
# usage: scripts/demo-content.sh <logic module .so> [<symbols file>]
# environment: PRESET (default "default"), DEMO_SCALE (size factor of the generated payload, 1.0)
set -euo pipefail
if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: scripts/demo-content.sh <logic module .so> [<symbols file>]" >&2
  exit 2
fi
module=$(realpath "$1")
symbols=${2:+$(realpath "$2")}
cd "$(dirname "$0")/.."
build="build/${PRESET:-default}"
cmake --build "$build" --target vantor-demogen >/dev/null
args=(--out "$build/demo-content" --module "$module" --scale "${DEMO_SCALE:-1.0}" --demo demo)
if [[ -n "$symbols" ]]; then
  args+=(--symbols "$symbols")
fi
"$build/bin/vantor-demogen" "${args[@]}"
