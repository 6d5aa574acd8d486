#!/usr/bin/env bash
# Installs the Debian packages that a job needs, only when some are missing:
#   scripts/install-deps.sh [build] [test] [fuzz]     (no argument: all three)
#     build  configuring and building: compilers, libraries, the test libraries the build looks for
#     test   running the tests: the test web server and tools
#     fuzz   fuzzing: the clang compiler set with its sanitizer runtime
# It prints one line per package set; apt's own output goes to a log file, shown only on failure.
# apt-get runs as root: directly when this script is run by root, through sudo otherwise.
# The test web server (nginx) is installed without starting its system service: the tests run
# their own instances on loopback.
set -euo pipefail

declare -A sets=(
  [build tools]="build-essential cmake ninja-build pkg-config git"
  [libraries]="libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libfmt-dev libcpp-httplib-dev"
  [test libraries]="libgtest-dev googletest libgmock-dev libbenchmark-dev"
  [test servers and tools]="nginx-light openssl curl locales"
  [fuzzing compilers]="clang libclang-rt-14-dev llvm-14"
)
declare -A jobs=(
  [build]="build tools|libraries|test libraries"
  [test]="test servers and tools"
  [fuzz]="fuzzing compilers"
)
all_sets=("build tools" "libraries" "test libraries" "test servers and tools" "fuzzing compilers")

wanted=("$@")
[ ${#wanted[@]} -eq 0 ] && wanted=(build test fuzz)
declare -A asked=()
for job in "${wanted[@]}"; do
  if [ -z "${jobs[$job]:-}" ]; then
    echo "install-deps: unknown package set \"$job\" (build, test or fuzz)" >&2
    exit 2
  fi
  IFS='|' read -r -a names <<<"${jobs[$job]}"
  for name in "${names[@]}"; do asked[$name]=1; done
done
order=()
for set in "${all_sets[@]}"; do
  [ -n "${asked[$set]:-}" ] && order+=("$set")
done

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

declare -A missing=()
any=0
for set in "${order[@]}"; do
  for p in ${sets[$set]}; do
    installed "$p" || { missing[$set]+="$p "; any=1; }
  done
done
[ "$any" -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: missing packages need root: run this as root, or install sudo; missing:" \
      "$(for set in "${order[@]}"; do printf '%s' "${missing[$set]:-}"; done)" >&2
    exit 1
  fi
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp /tmp/vantor-install-deps.XXXXXX.log)

# While we install, services are not started (the policy hook answers "not allowed"); a hook that
# was there before is left as it was.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  own_policy=1
fi
cleanup() { [ "$own_policy" -eq 1 ] && $SUDO rm -f "$policy"; true; }
trap cleanup EXIT

fail() {
  echo "install-deps: $1 failed; the last lines of $log:" >&2
  tail -n 20 "$log" >&2
  exit 1
}

echo "install-deps: updating the package lists"
$SUDO apt-get update -qq >>"$log" 2>&1 || fail "apt-get update"
for set in "${order[@]}"; do
  [ -n "${missing[$set]:-}" ] || continue
  echo "install-deps: installing the $set: ${missing[$set]% }"
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -qq --no-install-recommends ${missing[$set]} >>"$log" 2>&1 ||
    fail "installing the $set"
done

# Where this run installed the web server and its service started all the same (no policy hook is
# honoured), it is stopped and kept from starting at boot.
if [[ " ${missing[test servers and tools]:-} " != *" nginx-light "* ]]; then
  rm -f "$log"
  exit 0
fi
if command -v systemctl >/dev/null 2>&1 && systemctl is-enabled nginx >/dev/null 2>&1; then
  $SUDO systemctl disable --now nginx >>"$log" 2>&1 || true
elif [ -x /etc/init.d/nginx ]; then
  $SUDO /etc/init.d/nginx stop >>"$log" 2>&1 || true
  command -v update-rc.d >/dev/null 2>&1 && { $SUDO update-rc.d nginx disable >>"$log" 2>&1 || true; }
fi
rm -f "$log"
