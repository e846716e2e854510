#!/usr/bin/env bash
# Builds a small test internet in private namespaces, runs one command in it
# and takes it all down again.
#
#   tests/net/topology.sh [--limit SECONDS] -- COMMAND [ARGUMENT...]
#
# Every namespace, device and process of the run lives inside one new
# network, mount and process namespace made for it: when the command ends, or
# the time limit (default 110 s) runs out, the process namespace ends and the
# kernel removes everything with it. Addresses exist only inside it.
#
# Hosts (network namespaces; the command reaches them with
# "ip netns exec HOST ..."), joined by the bridge "internet":
#   server  10.77.0.1 and fd77::1         the game's host
#   open    10.77.0.2                      a client on the open network
#   router  10.77.0.3, 192.168.77.1        a home router: masquerades the home
#                                          network, lets nothing in
#   home    192.168.77.2 behind router     a client at home
#   router2 10.77.0.4, 192.168.78.1        a second home's router, the same
#   home2   192.168.78.2 behind router2    a client in that second home
#   far     10.77.0.5                      a client behind a link that delays
#                                          each way by 150 ms +- 20 ms
#   six     fd77::6 only                   a client with no IPv4 at all
# /etc/hosts names them (and "server6" for the server's IPv6 address alone).
# The command runs outside every host, with HEXMARCH_TOPOLOGY=1 and the
# addresses in HEXMARCH_NET_* variables.
#
# Status: the command's, or 77 when namespaces cannot be made here (tests
# then skip), or 124 when the time limit ran out.
set -euo pipefail

skip=77
limit=110
if [ "${1-}" = "--limit" ]; then
  limit=$2
  shift 2
fi
[ "${1-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "usage: $0 [--limit SECONDS] -- COMMAND..." >&2; exit 2; }

if [ "${HEXMARCH_TOPOLOGY_INSIDE-}" != 1 ]; then
  for tool in ip nft vde_switch wirefilter unshare timeout setsid; do
    if ! command -v "$tool" >/dev/null; then
      echo "topology: $tool is missing (scripts/install-deps.sh installs it); skipping" >&2
      exit $skip
    fi
  done
  if [ "$(id -u)" -ne 0 ] || [ ! -c /dev/net/tun ]; then
    echo "topology: needs root and /dev/net/tun for its namespaces and tap devices; skipping" >&2
    exit $skip
  fi
  if ! unshare --net --mount --pid --fork true 2>/dev/null; then
    echo "topology: this system allows no new namespaces; skipping" >&2
    exit $skip
  fi
  # ip netns keeps its names under /run/netns; inside the run that is a
  # private tmpfs, so runs side by side never see each other's hosts.
  mkdir -p /run/netns
  export HEXMARCH_TOPOLOGY_INSIDE=1
  exec timeout --kill-after=5 "$limit" \
    unshare --net --mount --pid --fork --kill-child --mount-proc --propagation private "$0" -- "$@"
fi

# From here on: pid 1 of the run's own process namespace.
work=$(mktemp -d /tmp/hexmarch-topology.XXXXXX)
trap 'rm -rf "$work"' EXIT
mount -t tmpfs topology /run/netns

fail() { echo "topology: $*" >&2; exit 1; }

ip link set lo up
ip link add internet type bridge
ip link set internet up

# A host joined to the internet bridge by a veth pair: HOST DEVICE.
host() {
  ip netns add "$1"
  ip -n "$1" link set lo up
  ip link add "v-$1" type veth peer name eth0 netns "$1"
  ip link set "v-$1" master "${2:-internet}" up
  ip -n "$1" link set eth0 up
}
# IPv6 addresses without duplicate detection, usable at once.
addr6() { ip -n "$1" addr add "$2" dev "${3:-eth0}" nodad; }

host server
ip -n server addr add 10.77.0.1/24 dev eth0
addr6 server fd77::1/64

host open
ip -n open addr add 10.77.0.2/24 dev eth0

# A home behind a router that masquerades it and lets nothing in:
# ROUTER ROUTER-ADDRESS HOME HOME-NETWORK (the first three numbers).
home_behind() {
  host "$1"
  ip -n "$1" addr add "$2"/24 dev eth0
  ip netns add "$3"
  ip -n "$3" link set lo up
  ip link add eth1 netns "$1" type veth peer name eth0 netns "$3"
  ip -n "$1" addr add "$4".1/24 dev eth1
  ip -n "$1" link set eth1 up
  ip -n "$3" addr add "$4".2/24 dev eth0
  ip -n "$3" link set eth0 up
  ip -n "$3" route add default via "$4".1
  ip netns exec "$1" sysctl -qw net.ipv4.ip_forward=1
  # The home network has no IPv6 beyond its links, as at many homes.
  ip netns exec "$3" sysctl -qw net.ipv6.conf.all.disable_ipv6=1
  ip netns exec "$1" nft -f - <<'EOF'
table ip home_router {
  chain translate {
    type nat hook postrouting priority srcnat; policy accept;
    oifname "eth0" masquerade
  }
  chain pass {
    type filter hook forward priority filter; policy drop;
    ct state established,related accept
    iifname "eth1" oifname "eth0" accept
  }
}
EOF
}
home_behind router 10.77.0.3 home 192.168.77
home_behind router2 10.77.0.4 home2 192.168.78

# The far host's link runs through a hub and a wire filter that holds each
# packet 150 ms +- 20 ms, in both directions (this kernel has no netem):
# far:eth0 - v-far - bridge far-side - tap far-a - vde hub - wirefilter -
# tap far-b - internet.
ip link add far-side type bridge
ip link set far-side up
host far far-side
ip -n far addr add 10.77.0.5/24 dev eth0
ip tuntap add dev far-a mode tap
ip tuntap add dev far-b mode tap
ip link set far-a master far-side up
ip link set far-b master internet up
vde_switch --daemon --hub --tap far-a --sock "$work/hub" --pidfile "$work/hub.pid" \
  </dev/null >"$work/hub.log" 2>&1 || fail "the hub did not start: $(cat "$work/hub.log")"
for _ in $(seq 50); do [ -S "$work/hub/ctl" ] && break; sleep 0.1; done
setsid sh -c "sleep infinity | wirefilter -v '$work/hub:tap://far-b' -d 150+20U" \
  </dev/null >"$work/wire.log" 2>&1 &

host six
addr6 six fd77::6/64
ip netns exec six sysctl -qw net.ipv4.conf.all.forwarding=0

# Names for the hosts, for everything the run starts.
cat >"$work/hosts" <<'EOF'
127.0.0.1 localhost
::1 localhost
10.77.0.1 server
fd77::1 server
fd77::1 server6
10.77.0.2 open
10.77.0.3 router
192.168.77.2 home
10.77.0.4 router2
192.168.78.2 home2
10.77.0.5 far
fd77::6 six
EOF
mount --bind "$work/hosts" /etc/hosts

# Wait until the far host reaches the server through the wire filter: a
# refused connection has crossed both ways.
ready=""
for _ in $(seq 20); do
  answer=$(timeout 2 ip netns exec far bash -c 'exec 3<>/dev/tcp/10.77.0.1/9' 2>&1 || true)
  case "$answer" in *refused*) ready=1; break ;; esac
  sleep 0.2
done
[ -n "$ready" ] || fail "the delayed link carries nothing: $(cat "$work/wire.log")"

export HEXMARCH_TOPOLOGY=1
export HEXMARCH_NET_SERVER4=10.77.0.1 HEXMARCH_NET_SERVER6=fd77::1
export HEXMARCH_NET_OPEN4=10.77.0.2 HEXMARCH_NET_ROUTER4=10.77.0.3
export HEXMARCH_NET_HOME4=192.168.77.2 HEXMARCH_NET_ROUTER2_4=10.77.0.4 HEXMARCH_NET_HOME2_4=192.168.78.2
export HEXMARCH_NET_FAR4=10.77.0.5 HEXMARCH_NET_SIX6=fd77::6
export HEXMARCH_NET_DELAY_MS=150 HEXMARCH_NET_JITTER_MS=20
unset HEXMARCH_TOPOLOGY_INSIDE
status=0
"$@" || status=$?
exit $status
