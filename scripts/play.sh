#!/usr/bin/env bash
# Builds the game and starts it on this machine: the server's control panel
# and one client window connected to it (more with --players N), and as many
# computer players as --bots N asks for. Press Start in the control panel
# (at the top right of the screen) to begin; close it to end the server.
#
#   ./scripts/play.sh                 server and one player here
#   ./scripts/play.sh --players 2     server and two players here
#   ./scripts/play.sh --bots 2        server, one player and two computer players
#   ./scripts/play.sh --bots 3 --level 3
#                                     computer players of level 1, 2 or 3 (default 2)
#   ./scripts/play.sh --join HOST     one player, joining the server on HOST

set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

players=1
bots=0
level=2
join=""
while [ $# -gt 0 ]; do
  case "$1" in
    --players) players=${2:?--players needs a number}; shift 2 ;;
    --bots) bots=${2:?--bots needs a number}; shift 2 ;;
    --level) level=${2:?--level needs 1, 2 or 3}; shift 2 ;;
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
case "$bots" in ''|*[!0-9]*) echo "play.sh: --bots takes a number from 0 to 5" >&2; exit 2 ;; esac
if [ $((players + bots)) -gt 6 ]; then
  echo "play.sh: at most six players in all (--players $players, --bots $bots)" >&2; exit 2
fi
case "$level" in 1|2|3) ;; *) echo "play.sh: --level takes 1, 2 or 3" >&2; exit 2 ;; esac

scripts/install-deps.sh
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -- hexmarch hexmarch-server hexmarch-bot
server=build/release/server/hexmarch-server
client=build/release/client/hexmarch
bot=build/release/bot/hexmarch-bot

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
# They end when the server does.
for number in $(seq "$bots"); do
  "$bot" --level "$level" --name "Bot$number" localhost &
done
echo "Press Start in the server's control panel to begin a game."
wait "$server_pid" || true
