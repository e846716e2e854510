#!/usr/bin/env bash
# Runs the attacks of tests/attack/attacks.py on the real console server and
# client, each on a fresh program, on loopback inside a private network
# namespace; every attack is bounded in count and time (about two minutes
# in all). Prints what each attack achieved:
#   scripts/attack.sh [SERVER CLIENT]
# Without programs named, builds and attacks this tree's (build/release).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if [ $# -eq 0 ]; then
  build_log=$(mktemp)
  if ! scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEXMARCH_WERROR=ON \
      -- hexmarch-server hexmarch >"$build_log" 2>&1; then
    cat "$build_log"; rm -f "$build_log"; exit 1
  fi
  rm -f "$build_log"
  set -- build/release/server/hexmarch-server build/release/client/hexmarch
fi
server=$(realpath "$1")
client=${2:+$(realpath "$2")}
exec timeout 300 unshare -rn sh -c 'ip link set lo up && exec python3 "$0" "$@"' \
  tests/attack/attacks.py "$server" ${client:+"$client"}
