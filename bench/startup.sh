#!/usr/bin/env bash
# Start-up benchmark, in one run against the demo content served by nginx on loopback:
#   cold  the player from a fresh data folder at 60 frames per second: its time to entry, and the
#         files it fetched up to the entry (version files, manifest digests, manifests, code package)
#         with their span as nginx's access log records it;
#   curl  the same URLs with curl --parallel at the same parallelism: the four packages' version
#         files side by side, then their digests, then their manifests, then the code package's
#         files three at a time, a curl process per stage; the span on nginx's clock and the ratio
#         player / curl; and one curl process fetching the same files one after another, stage by
#         stage, over one connection (its wall time from launch);
#   warm  the player again with everything cached: its time and the number of frames to entry;
#   fast  the cold start-up again (fresh data folder) with the frame cap lifted (--fps 10000): its
#         time from launch to entry against both curl references' wall times from launch;
#   trace a cold and a warm start-up again with the player's routine trace: per frame, what the
#         routines that went on in it had waited for (not measured: the trace writes a line per wait).
# Each number is printed beside its target. Missing a target is reported, not an error: the exit
# status is non-zero only when something fails (build, content, nginx, the player, curl).
# usage: bench/startup.sh            environment: BENCH_PRESET (release; default to skip it)
set -euo pipefail
cd "$(dirname "$0")/.."

fps=60
curl_runs=5
ratio_target=1.5
cold_frames_target=15
warm_frames_target=12
fast_fps=10000
entry_line="Tamrix_Start.Run: the logic module has taken over"  # the sample module's first line

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vantor-startup.XXXXXX")
nginx_pid=
player_pid=
reader_pid=
trace=
cleanup() {
  if [[ -n $player_pid ]]; then kill "$player_pid" 2>/dev/null || true; fi
  if [[ -n $reader_pid ]]; then kill "$reader_pid" 2>/dev/null || true; fi
  if [[ -n $nginx_pid ]]; then kill "$nginx_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "startup benchmark: $*" >&2
  exit 1
}

# --- build: the release preset, else the default one ---------------------------------------------
targets=(vantor-player Assembly-Logic vantor-demogen vantor-serve)
build_with() {
  cmake --preset "$1" > "$tmp/build.log" 2>&1 && cmake --build --preset "$1" --target "${targets[@]}" >> "$tmp/build.log" 2>&1
}
preset=${BENCH_PRESET:-release}
if ! build_with "$preset"; then
  [[ $preset != default ]] || { tail -20 "$tmp/build.log" >&2; fail "the build failed"; }
  echo "note: the $preset preset did not build; measuring the default preset (RelWithDebInfo) instead"
  tail -5 "$tmp/build.log"
  preset=default
  build_with default || { tail -20 "$tmp/build.log" >&2; fail "the build failed"; }
fi
build=build/$preset

# --- content and server --------------------------------------------------------------------------
PRESET=$preset bash scripts/demo-content.sh "$build/logic/Assembly-Logic.so" "$build/logic/Assembly-Logic.debug" \
  > "$tmp/content.log" 2>&1 || { cat "$tmp/content.log" >&2; fail "the demo content could not be built"; }
content=$(realpath "$build/demo-content")

ngx=$tmp/nginx
access=$ngx/logs/access.log
mkdir -p "$ngx"/{logs,body,proxy,fastcgi,uwsgi,scgi}
port_open() { (exec 3<> "/dev/tcp/127.0.0.1/$1") 2> /dev/null; }
write_nginx_conf() {
  cat > "$ngx/nginx.conf" << EOF
daemon off;
master_process off;
worker_processes 1;
error_log "$ngx/logs/error.log" warn;
pid "$ngx/nginx.pid";
events { worker_connections 1024; }
http {
  default_type application/octet-stream;
  log_format bench '\$msec \$request_time \$connection \$status \$body_bytes_sent \$request_method \$request_uri';
  access_log "$access" bench;
  client_body_temp_path "$ngx/body";
  proxy_temp_path "$ngx/proxy";
  fastcgi_temp_path "$ngx/fastcgi";
  uwsgi_temp_path "$ngx/uwsgi";
  scgi_temp_path "$ngx/scgi";
  sendfile on;
  keepalive_requests 10000;
  server {
    listen 127.0.0.1:$1;
    root "$content/server";
    location / { }
  }
}
EOF
}
# Picks a free port at random and starts nginx on it; a port taken meanwhile makes nginx exit: retry.
port=
for _ in $(seq 20); do
  candidate=$((20000 + RANDOM % 40000))
  port_open "$candidate" && continue
  write_nginx_conf "$candidate"
  /usr/sbin/nginx -p "$ngx/" -c "$ngx/nginx.conf" -e "$ngx/logs/error.log" > "$ngx/logs/stderr.log" 2>&1 &
  nginx_pid=$!
  for _ in $(seq 300); do
    kill -0 "$nginx_pid" 2> /dev/null || break
    if port_open "$candidate"; then port=$candidate; break; fi
    sleep 0.01
  done
  [[ -z $port ]] || break
  kill "$nginx_pid" 2> /dev/null || true
  wait "$nginx_pid" 2> /dev/null || true
  nginx_pid=
done
[[ -n $port ]] || { cat "$ngx/logs/error.log" "$ngx/logs/stderr.log" >&2 2> /dev/null; fail "nginx did not start"; }
base=http://127.0.0.1:$port

# Built-in resources: the demo's, with "cdn" naming nginx (one line and a line feed: it is probed).
cp -r demo/resources "$tmp/resources"
printf '%s\n' "$base" > "$tmp/resources/cdn.txt"

log_lines() { wc -l < "$access"; }
# Waits (up to a second) until nginx has logged at least $1 requests: it logs just after answering.
await_log() {
  for _ in $(seq 100); do (($(log_lines) >= $1)) && return; sleep 0.01; done
}

# --- the player ----------------------------------------------------------------------------------
# stamp_entry FILE: copies its input to its output and writes the time the entry line arrived to
# FILE; after that line it hands the rest to cat (bash reads a pipe a byte at a time).
stamp_entry() {
  local line
  while IFS= read -r line; do
    printf '%s\n' "$line"
    if [[ $line == *"$entry_line"* ]]; then
      printf '%s\n' "$EPOCHREALTIME" > "$1"
      exec cat
    fi
  done
}
# run_player NAME [FPS [DATA]]: one start-up on $tmp/data (or DATA). Sets entry_s (the player's own
# line, on its clock that starts once its engine is set up), entry_frame, launch_epoch,
# wall_entry_s (launch to the entry line, stamped as the line arrives through a pipe) and wall_s.
run_player() {
  local name=$1 rate=${2:-$fps} data=${3:-$tmp/data} out=$tmp/$1.out log=$tmp/$1.log rc=0
  local pipe=$tmp/$1.pipe stamp=$tmp/$1.entry
  rm -f "$pipe" "$stamp"
  mkfifo "$pipe"
  stamp_entry "$stamp" < "$pipe" > "$log" &
  reader_pid=$!
  launch_epoch=$EPOCHREALTIME
  "$build/bin/vantor-player" --resources "$tmp/resources" --streaming "$content/shipped" --data "$data" \
    --yes --fps "$rate" --max-seconds 60 --quiet --report-frames --log "$pipe" ${trace:+--trace-routines} > "$out" 2>&1 &
  player_pid=$!
  wait "$player_pid" || rc=$?
  local ended=$EPOCHREALTIME
  player_pid=
  # A player that never opened the pipe would leave the reader waiting for a writer: be one, briefly
  # (opening a pipe for reading and writing does not block).
  : 1<> "$pipe"
  wait "$reader_pid" || true
  reader_pid=
  entry_s=$(sed -n 's/^entry reached after \([0-9.]*\) s;.*/\1/p' "$out")
  entry_frame=$(sed -n 's/^entry reached in frame \([0-9]*\)$/\1/p' "$out")
  if ((rc != 0)) || [[ -z $entry_s || -z $entry_frame ]]; then
    tail -20 "$out" "$log" >&2
    fail "the $name start-up did not reach the entry (exit status $rc)"
  fi
  local seen
  seen=$(cat "$stamp" 2> /dev/null || true)
  [[ -n $seen ]] || fail "the $name start-up's log has no line \"$entry_line\""
  wall_entry_s=$(awk -v a="$launch_epoch" -v b="$seen" 'BEGIN { printf "%.3f", b - a }')
  wall_s=$(awk -v a="$launch_epoch" -v b="$ended" 'BEGIN { printf "%.3f", b - a }')
}

# classify FROM: the access-log lines from line FROM on as "kind start_ms end_ms bytes uri", kinds
# probe, version, digest, manifest, code (a file of the code package) and other; start = end minus
# nginx's request time. Needs $tmp/code.names (the code package's file names without extension).
classify() {
  tail -n "+$1" "$access" | awk -v names="$tmp/code.names" '
    BEGIN { while ((getline n < names) > 0) code[n] = 1 }
    {
      path = $7; sub(/\?.*/, "", path); name = path; sub(/.*\//, "", name); stem = name; sub(/\..*/, "", stem)
      kind = "other"
      if ($6 == "HEAD") kind = "probe"
      else if (name ~ /^PackageManifest_.*\.version$/) kind = "version"
      else if (name ~ /^PackageManifest_.*\.hash$/) kind = "digest"
      else if (name ~ /^PackageManifest_.*\.json$/) kind = "manifest"
      else if (stem in code) kind = "code"
      printf "%s %.3f %.3f %s %s\n", kind, ($1 - $2) * 1000, $1 * 1000, $5, $7
    }'
}
# span FILE KIND...: milliseconds from the first start to the last end among lines of these kinds.
span() {
  local file=$1
  shift
  awk -v kinds="$*" 'BEGIN { n = split(kinds, k, " "); for (i = 1; i <= n; ++i) want[k[i]] = 1 }
    ($1 in want) { if (first == "" || $2 < first) first = $2; if ($3 > last) last = $3 }
    END { printf "%.1f", first == "" ? 0 : last - first }' "$file"
}
# step_ms LOG NAME: the player's own time of a step, from its "[performance] NAME seconds" line.
step_ms() {
  awk -v name="$2" 'index($0, "[performance]") { t = $NF; $NF = ""; sub(/^.*\[performance\][ \t]*/, ""); sub(/[ \t]+$/, "")
    if ($0 == name) { printf "%.0f", t * 1000; found = 1; exit } } END { if (!found) printf "n/a" }' "$1"
}
count() { awk -v k="$2" '$1 == k { n++ } END { print n + 0 }' "$1"; }
# The ratio of two spans, the divisor taken as at least 1 ms (nginx's clock counts whole milliseconds).
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { d = b < 1 ? 1 : b; printf "%.2f", a / d }'; }
verdict() { awk -v v="$1" -v t="$2" -v op="$3" 'BEGIN { ok = op == "<" ? v < t : v <= t; print ok ? "met" : "MISSED" }'; }

echo "vantor start-up benchmark: $preset preset, $fps frames per second, nginx on $base"

# --- cold start-up -------------------------------------------------------------------------------
run_player cold
cold_entry_s=$entry_s cold_frame=$entry_frame cold_wall_entry=$wall_entry_s cold_wall=$wall_s cold_launch=$launch_epoch

# The code package's files, from the manifest of CSharpPackage that the start-up fetched.
code_manifest=$(awk '$7 ~ /\/PackageManifest_CSharpPackage_[^\/]*\.json/ { u = $7 } END { print u }' "$access")
[[ -n $code_manifest ]] || fail "the cold start-up did not fetch the code package's manifest"
grep -o '"sha256": *"[0-9a-f]*"' "$content/server${code_manifest%%\?*}" | grep -o '[0-9a-f]\{64\}' > "$tmp/code.names"
code_files=$(wc -l < "$tmp/code.names")

# The start-up's part of the log ends with the last code-package file: the sample logic module
# downloads the login content after the entry.
classify 1 > "$tmp/cold.all"
last_code=$(awk '$1 == "code" { n = NR } END { print n + 0 }' "$tmp/cold.all")
head -n "$last_code" "$tmp/cold.all" > "$tmp/cold.startup"
after_entry=$(($(wc -l < "$tmp/cold.all") - last_code))
(($(count "$tmp/cold.startup" code) == code_files)) \
  || fail "the cold start-up fetched $(count "$tmp/cold.startup" code) of the code package's $code_files files"

first_ms=$(awk '$1 == "version" { print $2; exit }' "$tmp/cold.startup")
player_fetch=$(span "$tmp/cold.startup" version digest manifest code)
player_update=$(span "$tmp/cold.startup" version digest manifest)
player_code=$(span "$tmp/cold.startup" code)
launch_to_first=$(awk -v a="$cold_launch" -v b="$first_ms" 'BEGIN { printf "%.0f", b - a * 1000 }')

echo
echo "cold start-up (fresh data folder)"
echo "  time to entry       $cold_entry_s s (player's line), $cold_wall_entry s wall from launch"
echo "  frames to entry     $cold_frame   (target: at most $cold_frames_target) $(verdict "$cold_frame" "$cold_frames_target" "<=")"
echo "  process ended after $cold_wall s (the sample module first downloads the login content: $after_entry requests after the entry)"
echo "  fetched up to the entry (nginx, ms from the first version request; launch was $launch_to_first ms before it):"
awk -v t0="$first_ms" '{ printf "    %+8.1f  %-8s %9s B  %s\n", $3 - t0, $1, $4, $5 }' "$tmp/cold.startup"
echo "  fetch span          $player_fetch ms: versions to manifests $player_update ms, code package ($code_files files) $player_code ms"
echo "  player's step times content-server probe $(step_ms "$tmp/cold.log" "Update CDN_URL") ms, packages set up and" \
  "updated $(step_ms "$tmp/cold.log" LoadFileSystem) ms, code download $(step_ms "$tmp/cold.log" "CoLoadDLLAsset CoDownload") ms," \
  "module load $(step_ms "$tmp/cold.log" AOT_Start.CoLoadDLL) ms"

# --- the same fetches with curl ------------------------------------------------------------------
stage_urls() { awk -v k="$1" '$1 == k { print $5 }' "$tmp/cold.startup"; }
fetch_stage() {  # fetch_stage PARALLEL KIND: one curl for every URL of that kind, into a fresh folder
  local max=$1 args=() i=0 url
  while read -r url; do
    args+=(-o "$tmp/curl/$2.$i" "$base$url")
    i=$((i + 1))
  done < <(stage_urls "$2")
  # In parallel mode this curl draws its meter even when silent: its messages go to a file.
  curl --silent --show-error --fail --parallel --parallel-immediate --parallel-max "$max" "${args[@]}" 2> "$tmp/curl.err" \
    || { cat "$tmp/curl.err" >&2; return 1; }
}
# fetch_in_one: one curl process for every URL of the start-up, stage by stage in the player's order,
# one after another over one connection (curl runs transfers in parallel only all at once).
fetch_in_one() {
  local args=() i=0 url kind
  for kind in version digest manifest code; do
    while read -r url; do
      args+=(-o "$tmp/curl/one.$i" "$base$url")
      i=$((i + 1))
    done < <(stage_urls "$kind")
  done
  curl --silent --show-error --fail "${args[@]}" 2> "$tmp/curl.err" || { cat "$tmp/curl.err" >&2; return 1; }
}
packages=$(count "$tmp/cold.startup" version)
: > "$tmp/curl.runs"
: > "$tmp/curl-one.runs"
for run in $(seq "$curl_runs"); do
  rm -rf "$tmp/curl"
  mkdir -p "$tmp/curl"
  before=$(log_lines)
  t0=$EPOCHREALTIME
  for kind in version digest manifest; do fetch_stage "$packages" "$kind" || fail "curl failed on the $kind files"; done
  tc=$EPOCHREALTIME
  fetch_stage 3 code || fail "curl failed on the code package"
  t1=$EPOCHREALTIME
  await_log $((before + $(wc -l < "$tmp/cold.startup") - $(count "$tmp/cold.startup" probe)))
  classify $((before + 1)) > "$tmp/curl.$run"
  printf '%s %s %s %s\n' "$(span "$tmp/curl.$run" version digest manifest code)" "$(span "$tmp/curl.$run" code)" \
    "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) * 1000 }')" \
    "$(awk -v a="$tc" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) * 1000 }')" >> "$tmp/curl.runs"
  rm -rf "$tmp/curl"
  mkdir -p "$tmp/curl"
  before=$(log_lines)
  t0=$EPOCHREALTIME
  fetch_in_one || fail "one curl for every stage failed"
  t1=$EPOCHREALTIME
  await_log $((before + $(wc -l < "$tmp/cold.startup") - $(count "$tmp/cold.startup" probe)))
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }' >> "$tmp/curl-one.runs"
done
# The median run by its whole span.
read -r curl_fetch curl_code curl_wall curl_code_wall < <(sort -n "$tmp/curl.runs" | sed -n "$(((curl_runs + 1) / 2))p")
curl_one_wall=$(sort -n "$tmp/curl-one.runs" | sed -n "$(((curl_runs + 1) / 2))p")
fetch_ratio=$(ratio "$player_fetch" "$curl_fetch")
code_ratio=$(ratio "$player_code" "$curl_code")

echo
echo "curl --parallel on the same URLs ($packages side by side per stage, the code package 3 at a time; median of $curl_runs)"
echo "  fetch span          $curl_fetch ms on nginx's clock ($curl_wall ms wall, starting curl 4 times)"
echo "  code package        $curl_code ms on nginx's clock, in whole ms ($curl_code_wall ms wall, starting curl once)"
echo "  ratio player / curl $fetch_ratio   (target: at most $ratio_target) $(verdict "$fetch_ratio" "$ratio_target" "<=")"
echo "  code package only   $code_ratio   ($player_code ms / $curl_code ms; target: at most $ratio_target) $(verdict "$code_ratio" "$ratio_target" "<=")"
echo "  one curl process    $curl_one_wall ms wall from launch (every file one after another, stage by stage; median of $curl_runs)"

# --- warm start-up -------------------------------------------------------------------------------
warm_from=$(($(log_lines) + 1))
run_player warm
classify "$warm_from" > "$tmp/warm.all"
frames_by_time=$(awk -v s="$entry_s" -v f="$fps" 'BEGIN { printf "%.0f", s * f }')

echo
echo "warm start-up (cache in place)"
echo "  time to entry       $entry_s s (player's line), $wall_entry_s s wall from launch"
echo "  frames to entry     $entry_frame   (target: at most $warm_frames_target) $(verdict "$entry_frame" "$warm_frames_target" "<=");" \
  "time x fps = $frames_by_time; no step on this road waits for a set time, so every frame counts"
echo "  fetched             $(wc -l < "$tmp/warm.all") requests: $(count "$tmp/warm.all" probe) probe," \
  "$(count "$tmp/warm.all" version) version files, $(($(wc -l < "$tmp/warm.all") - $(count "$tmp/warm.all" probe) - $(count "$tmp/warm.all" version))) others"

# --- cold start-up without the frame cap ---------------------------------------------------------
run_player fast "$fast_fps" "$tmp/data-fast"
fast_ms=$(awk -v s="$wall_entry_s" 'BEGIN { printf "%.1f", s * 1000 }')
fast_ratio=$(ratio "$fast_ms" "$curl_wall")
fast_one_ratio=$(ratio "$fast_ms" "$curl_one_wall")

echo
echo "cold start-up with the frame cap lifted (--fps $fast_fps, fresh data folder); every time from process launch"
echo "  time to entry       $fast_ms ms (the player's own clock, from its engine's set-up: $entry_s s), frame $entry_frame"
echo "  curl, per stage     $curl_wall ms (the median run above, a curl process per stage)"
echo "  ratio player / curl $fast_ratio   (target: at most $ratio_target) $(verdict "$fast_ratio" "$ratio_target" "<=")"
echo "  curl, one process   $curl_one_wall ms (every file one after another)"
echo "  ratio player / curl $fast_one_ratio   (against the one process; target: at most $ratio_target) $(verdict "$fast_one_ratio" "$ratio_target" "<=")"

# --- where the frames go -------------------------------------------------------------------------
# frame_trace LOG: up to the entry, one line per frame with the waits that ended in it (the
# simulated bar's end-of-frame steps and the joins of routines that ended left out).
frame_trace() {
  awk -v entry="$entry_line" 'index($0, entry) { exit }
    / resumes after / && !/CoVirtualSlider/ && !/resumes after routine/ {
      match($0, /\[routine\] frame [0-9]+/); f = substr($0, RSTART + 16, RLENGTH - 16)
      w = $0; sub(/^.* ms: /, "", w); sub(/ resumes after /, " ", w); sub(/ \(waited since frame /, " since ", w); sub(/\)$/, "", w)
      sub(/^[A-Za-z_]+::/, "", w)
      if (!((f, w) in seen)) { order[f, ++n[f]] = w }
      seen[f, w]++; if (f + 0 > last) last = f + 0
    }
    END {
      for (f = 1; f <= last; ++f) {
        text = ""
        for (i = 1; i <= n[f]; ++i) { w = order[f, i]; text = text (i > 1 ? "; " : "") w (seen[f, w] > 1 ? " (x" seen[f, w] ")" : "") }
        printf "    frame %3d  %s\n", f, text == "" ? "(no wait ended)" : text
      }
    }' "$1"
}
trace=1
run_player trace-cold "$fps" "$tmp/data-trace"
echo
echo "frame trace of a cold start-up (entry in frame $entry_frame; per frame, the waits that ended in it)"
frame_trace "$tmp/trace-cold.log"
run_player trace-warm "$fps" "$tmp/data-trace"
echo "frame trace of a warm start-up (entry in frame $entry_frame)"
frame_trace "$tmp/trace-warm.log"
