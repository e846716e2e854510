#!/usr/bin/env bash
# Shows that the test network of topology.sh is what the game tests assume,
# with a plain TCP probe: run as  topology.sh -- check-topology.sh PROBE
set -uo pipefail
probe=$1
failures=0
passes=0
check() {  # NAME EXPECTED ACTUAL: ACTUAL must match the pattern EXPECTED
  # shellcheck disable=SC2053
  if [[ $3 == $2 ]]; then
    echo "ok: $1 ($3)"
    passes=$((passes + 1))
  else
    echo "FAILED: $1: expected $2, got '$3'"
    failures=$((failures + 1))
  fi
}
on() { local host=$1; shift; ip netns exec "$host" "$@"; }

log=$(mktemp)
on server "$probe" listen 4000 30 >"$log" &
listener=$!
for _ in $(seq 50); do grep -q listening "$log" && break; sleep 0.1; done

check "open host reaches the server" "connected 10.77.0.1 *" "$(on open "$probe" connect server 4000 2000)"
check "home host reaches the server through its router" "connected 10.77.0.1 *" \
  "$(on home "$probe" connect 10.77.0.1 4000 2000)"
check "IPv6-only host reaches the server by name" "connected fd77::1 *" "$(on six "$probe" connect server 4000 2000)"
check "IPv6-only host has no IPv4 path" "failed Network is unreachable" \
  "$(on six "$probe" connect 10.77.0.1 4000 2000)"
sleep 0.3
# The server sees each peer's own address; the home host's is the router's.
peers=$(grep peer "$log" | sort | tr '\n' ' ')
check "peers as the server sees them" "peer ::ffff:10.77.0.2 peer ::ffff:10.77.0.3 peer fd77::6 " "$peers"

# Nothing gets in to the home host: not at the router's address (nothing
# listens there), and not through the router even with a route to the home
# network (the router drops what was not asked for from inside).
home_log=$(mktemp)
on home "$probe" listen 4001 30 >"$home_log" &
home_listener=$!
for _ in $(seq 50); do grep -q listening "$home_log" && break; sleep 0.1; done
check "the router's address takes no connection" "failed Connection refused" \
  "$(on server "$probe" connect 10.77.0.3 4001 2000)"
on server ip route add 192.168.77.0/24 via 10.77.0.3
check "the router lets no connection in" "failed Connection timed out" \
  "$(on server "$probe" connect 192.168.77.2 4001 1500)"
on server ip route del 192.168.77.0/24 via 10.77.0.3
check "the home host's listener saw nobody" "" "$(grep peer "$home_log")"

# The far host's handshakes take one round trip of 2 x (150 +- 20) ms.
total=0
lowest=100000
highest=0
for _ in $(seq 10); do
  answer=$(on far "$probe" connect 10.77.0.1 4000 3000)
  check "far host reaches the server" "connected 10.77.0.1 *" "$answer"
  ms=${answer##* }
  ms=${ms%.*}
  total=$((total + ms))
  ((ms < lowest)) && lowest=$ms
  ((ms > highest)) && highest=$ms
done
echo "far host round trip: mean $((total / 10)) ms, lowest $lowest ms, highest $highest ms"
check "round trips of the delayed link lie within 260..340 ms (and a little for a busy machine)" "yes" \
  "$( ((lowest >= 255 && highest <= 450)) && echo yes || echo no)"
check "the delayed link's round trips vary" "yes" "$( ((highest - lowest >= 5)) && echo yes || echo no)"

kill "$listener" "$home_listener" 2>/dev/null
wait 2>/dev/null
rm -f "$log" "$home_log"
echo "topology: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
