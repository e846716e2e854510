#!/usr/bin/env bash
# Builds the game and starts it on this machine: the server's control panel
# and one client window connected to it (more with --players N), and as many
# computer players as --bots N asks for. Press Start in the control panel
# (at the top right of the screen) to begin; close it to end the server.
#
#   ./scripts/play.sh                 server and one player here
#   ./scripts/play.sh --players 2     server and two players here
#   ./scripts/play.sh --bots 2        server, one player and two computer players
#   ./scripts/play.sh --bots 3 --level easy
#                                     computer players of a level: Beginner, Easy,
#                                     Normal or Hard, or 0 to 3 (default Normal)
#   ./scripts/play.sh --bots 1 --speed 3 --time-limit 10
#                                     the game three times as fast, over after ten
#                                     minutes of game time (default 30; 0: no limit)
#   ./scripts/play.sh --join HOST     one player, joining the server on HOST
#
# It installs only the packages that building and playing need
# (scripts/packages-play.txt) and builds in build/play, without the tests.

set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

players=1
bots=0
level=Normal
speed=1
time_limit=30
join=""
while [ $# -gt 0 ]; do
  case "$1" in
    --players) players=${2:?--players needs a number}; shift 2 ;;
    --bots) bots=${2:?--bots needs a number}; shift 2 ;;
    --level) level=${2:?--level needs a level: Beginner, Easy, Normal or Hard}; shift 2 ;;
    --speed) speed=${2:?--speed needs a number from 1 to 10}; shift 2 ;;
    --time-limit) time_limit=${2:?--time-limit needs minutes}; shift 2 ;;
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
case "$(echo "$level" | tr '[:upper:]' '[:lower:]')" in
  0|1|2|3|beginner|easy|normal|hard) ;;
  *) echo "play.sh: --level takes Beginner, Easy, Normal or Hard (or 0 to 3)" >&2; exit 2 ;;
esac
case "$speed" in ''|*[!0-9]*) echo "play.sh: --speed takes a number from 1 to 10" >&2; exit 2 ;; esac
if [ "$speed" -lt 1 ] || [ "$speed" -gt 10 ]; then echo "play.sh: --speed takes a number from 1 to 10" >&2; exit 2; fi
case "$time_limit" in ''|*[!0-9]*) echo "play.sh: --time-limit takes minutes from 0 to 1440" >&2; exit 2 ;; esac
if [ "$time_limit" -gt 1440 ]; then echo "play.sh: --time-limit takes minutes from 0 to 1440" >&2; exit 2; fi

scripts/install-deps.sh scripts/packages-play.txt
scripts/build.sh build/play -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEXMARCH_TESTS=OFF -DHEXMARCH_BENCH=OFF \
  -- hexmarch hexmarch-server hexmarch-server-console hexmarch-bot
server=build/play/server/hexmarch-server
client=build/play/client/hexmarch
bot=build/play/bot/hexmarch-bot

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play.sh: the game needs a graphical display (DISPLAY is not set)." >&2
  echo "Without one, run '$server --console' for a server driven from the terminal." >&2
  exit 1
fi

if [ -n "$join" ]; then
  exec "$client" "$join"
fi

"$server" --speed "$speed" --time-limit "$time_limit" &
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
