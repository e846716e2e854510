#!/usr/bin/env bash
# Soaks the console server, built with AddressSanitizer and
# UndefinedBehaviorSanitizer, for MINUTES (default 0.5): six scripted players
# in a running game and a rotating set of hostile peers, on loopback inside
# a private network namespace. Prints the server's memory, threads and
# descriptors over time and each player's worst gap between two updates;
# fails on growth, on a gap over 450 ms or on any sanitizer report.
#   scripts/soak.sh [MINUTES]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
minutes=${1:-0.5}
# Quiet unless the build fails.
build_log=$(mktemp)
if ! scripts/build.sh build/sanitize -DCMAKE_BUILD_TYPE=Debug -DHEXMARCH_WERROR=ON \
  -DHEXMARCH_SANITIZE=ON -DHEXMARCH_GUI=OFF -DHEXMARCH_BENCH=OFF -- hexmarch-server hexmarch_soak >"$build_log" 2>&1; then
  cat "$build_log"; rm -f "$build_log"; exit 1
fi
rm -f "$build_log"
# The driver stops by itself; the outer limit only catches a hang.
limit=$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 + 120 }')
exec timeout "$limit" unshare -rn sh -c 'ip link set lo up && exec "$0" "$@"' \
  build/sanitize/tests/hexmarch_soak build/sanitize/server/hexmarch-server "$minutes"
