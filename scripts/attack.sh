#!/usr/bin/env bash
# Runs the attacks of tests/attack/attacks.py on the real console server,
# client and computer player, each on a fresh program, on loopback inside a
# private network namespace; every attack is bounded in count and time
# (about three minutes in all). Prints what each attack achieved:
#   scripts/attack.sh [SERVER CLIENT [BOT]]
# Without programs named, builds and attacks this tree's (build/release).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if [ $# -eq 0 ]; then
  build_log=$(mktemp)
  if ! scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEXMARCH_WERROR=ON \
      -- hexmarch-server hexmarch hexmarch-bot >"$build_log" 2>&1; then
    cat "$build_log"; rm -f "$build_log"; exit 1
  fi
  rm -f "$build_log"
  set -- build/release/server/hexmarch-server build/release/client/hexmarch build/release/bot/hexmarch-bot
fi
server=$(realpath "$1")
client=${2:+$(realpath "$2")}
bot=${3:+$(realpath "$3")}
exec timeout 420 unshare -rn sh -c 'ip link set lo up && exec python3 "$0" "$@"' \
  tests/attack/attacks.py "$server" ${client:+"$client"} ${bot:+"$bot"}
