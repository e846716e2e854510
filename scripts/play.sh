#!/usr/bin/env bash
# Builds the game and starts it on this machine: the server's control panel
# and one client window connected to it (more with --players N). Press Start
# in the control panel to begin; close the control panel to end the server.
#
#   ./scripts/play.sh                 server and one player here
#   ./scripts/play.sh --players 2     server and two players here
#   ./scripts/play.sh --join HOST     one player, joining the server on HOST

set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

players=1
join=""
while [ $# -gt 0 ]; do
  case "$1" in
    --players) players=${2:?--players needs a number}; shift 2 ;;
    --join) join=${2:?--join needs a host}; shift 2 ;;
    # The usage is the comment at the top, up to its first blank line.
    -h|--help) sed -n '2,/^$/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) echo "play.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done
case "$players" in ''|*[!0-9]*) echo "play.sh: --players takes a number from 1 to 6" >&2; exit 2 ;; esac
if [ "$players" -lt 1 ] || [ "$players" -gt 6 ]; then
  echo "play.sh: --players takes a number from 1 to 6" >&2; exit 2
fi

scripts/install-deps.sh
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -- hexmarch hexmarch-server
server=build/release/server/hexmarch-server
client=build/release/client/hexmarch

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play.sh: the game needs a graphical display (DISPLAY is not set)." >&2
  echo "Without one, run '$server --console' for a server driven from the terminal." >&2
  exit 1
fi

if [ -n "$join" ]; then
  exec "$client" "$join"
fi

"$server" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' INT TERM
# Wait until the server listens before any client tries to connect.
for _ in $(seq 100); do
  if ss -ltnH 'sport = :3333' 2>/dev/null | grep -q .; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then echo "play.sh: the server did not start" >&2; exit 1; fi
  sleep 0.1
done

for _ in $(seq "$players"); do
  "$client" localhost &
done
echo "Press Start in the server's control panel to begin a game."
wait "$server_pid" || true
