#!/usr/bin/env bash
# Host name lookup and delivery against a real DNS server: dnsmasq serves a test zone inside a
# network namespace of its own, whose resolv.conf names it, so the program's unchanged resolver
# path (getaddrinfo) is what answers. Receivers listen on that namespace's loopback only.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: creating a network namespace needs root" >&2
  exit 77
fi
for tool in ip dnsmasq python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed" >&2; exit 77; }
done
build="${VC_BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build}"
source "$(dirname "$0")/lib/netns.sh"
probe="$build/tests/net_probe"
[ -x "$probe" ] || { echo "net_probe not built at $probe" >&2; exit 1; }

ns="vc-dns-$$"
work=$(mktemp -d)
chmod 755 "$work"  # dnsmasq reads its hosts file after dropping root
cleanup() {
  set +e
  # dnsmasq runs as its own process under `ip netns exec`: stop it by the pid it wrote.
  [ -s "$work/dnsmasq.pid" ] && kill "$(cat "$work/dnsmasq.pid")" 2>/dev/null
  [ -d "$work/wineprefix" ] && WINEPREFIX="$work/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null
  wait 2>/dev/null
  ip netns del "$ns" 2>/dev/null
  vc_netns_etc_remove "$ns"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

if ! ip netns add "$ns"; then
  echo "skipped: this system does not let root create a network namespace" >&2
  exit 77
fi
ip -n "$ns" link set lo up
# Addresses that look like a host name's letters: cafe::1 and cafe:: are IPv6 literals.
ip -n "$ns" addr add cafe::1/128 dev lo
ip -n "$ns" addr add cafe::/128 dev lo
# ip netns exec bind-mounts these over /etc/resolv.conf and /etc/hosts. "cafe" (no colon) is a
# host name: the hosts files give it an address (the namespace's for getaddrinfo, dnsmasq's for
# DnsQuery_W under Wine, which asks the DNS server only).
vc_netns_etc "$ns"
echo "nameserver 127.0.0.1" >"/etc/netns/$ns/resolv.conf"
printf '127.0.0.1 localhost\n::1 localhost\n127.0.0.41 cafe\n' >"/etc/netns/$ns/hosts"
in_ns() { ip netns exec "$ns" "$@"; }

printf '127.0.0.21 multi.vc.test\n127.0.0.22 multi.vc.test\n127.0.0.23 multi.vc.test\n127.0.0.41 cafe\n' \
  >"$work/multi.hosts"
# The zone: both families; IPv6 only; an alias chain (alias2 -> alias -> canon); several A
# records; anything else under vc.test does not exist (--local: never asked upstream).
in_ns dnsmasq --keep-in-foreground --no-resolv --no-hosts --listen-address=127.0.0.1 \
  --bind-interfaces --port=53 --pid-file="$work/dnsmasq.pid" --local=/vc.test/ \
  --log-queries --log-facility="$work/queries.log" \
  --addn-hosts="$work/multi.hosts" \
  --host-record=dual.vc.test,127.0.0.11,::1 \
  --host-record=v6only.vc.test,::1 \
  --host-record=canon.vc.test,127.0.0.31 \
  --cname=alias.vc.test,canon.vc.test \
  --cname=alias2.vc.test,alias.vc.test &
source "$(dirname "$0")/lib/failures.sh"
source "$(dirname "$0")/lib/wait.sh"
dnsmasq_ready() {
  in_ns python3 -c 'import socket; socket.create_connection(("127.0.0.1", 53), 0.2)' 2>/dev/null
}
wait_for 5 dnsmasq_ready || { echo "dnsmasq did not start" >&2; exit 1; }
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    echo "ok: $1"
  else
    fail "$1: expected [$2], got [$3]"
  fi
}

# Where the receivers listen, on port 5514 (the namespace is ours: fixed ports are free).
readonly listeners=(::1 127.0.0.1 127.0.0.11 127.0.0.41 cafe::1 cafe::)

# listen: receivers in the namespace; prints "ready" once bound, then "ADDRESS DATAGRAM" for
# each arrival, until a "marker" datagram has come to every one of them (60 s at most).
listen() {
  in_ns python3 -u - "${listeners[@]}" <<'PY'
import select, socket, sys, time
socks = {}
for host in sys.argv[1:]:
    s = socket.socket(socket.AF_INET6 if ":" in host else socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((host, 5514))
    socks[s] = host
print("ready")
marked = set()
deadline = time.monotonic() + 60
while len(marked) < len(socks) and time.monotonic() < deadline:
    for s in select.select(list(socks), [], [], 0.1)[0]:
        data = s.recv(65536)
        if data == b"marker":
            marked.add(s)
        else:
            print(socks[s], data.decode("latin-1"))
PY
}

# Sends "marker" to every receiver: what was sent to one before it has arrived once it has.
mark_listeners() {
  in_ns python3 - "${listeners[@]}" <<'PY'
import socket, sys
for host in sys.argv[1:]:
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    socket.socket(family, socket.SOCK_DGRAM).sendto(b"marker", (host, 5514))
PY
}

# send SERVER: sends "probe to SERVER" to port 5514; prints the sender's result, then what
# arrived where.
send() {
  local out="$work/listener.out"
  : >"$out"
  listen >"$out" &
  local pid=$!
  wait_for 5 grep -q '^ready$' "$out" || echo "listener not ready"
  run_probe send "$1" 5514 "probe to $1"
  mark_listeners
  wait "$pid" || echo "listener failed"
  sed 1d "$out"
}

# run_checks LABEL NOT_AVAILABLE: the whole zone through run_probe; NOT_AVAILABLE is the
# platform's "address not available" number.
run_checks() {
  local label=$1 not_available=$2
  check "$label: A and AAAA: the IPv4 answer comes first" "v4 127.0.0.11" \
    "$(run_probe resolve dual.vc.test)"
  check "$label: AAAA only: the IPv6 answer" "v6 0:0:0:0:0:0:0:1" \
    "$(run_probe resolve v6only.vc.test)"
  check "$label: an alias: the CNAME is passed over" "v4 127.0.0.31" \
    "$(run_probe resolve alias.vc.test)"
  check "$label: an alias chain: both CNAMEs are passed over" "v4 127.0.0.31" \
    "$(run_probe resolve alias2.vc.test)"
  local multi
  multi=$(run_probe resolve multi.vc.test)
  case "$multi" in
    "v4 127.0.0.2"[123]) check "$label: several A records: one of them" x x ;;
    *) check "$label: several A records: one of them" "v4 127.0.0.2[123]" "$multi" ;;
  esac
  check "$label: a missing name: no answer" "none" "$(run_probe resolve missing.vc.test)"

  : >"$work/queries.log"
  check "$label: AAAA-only name: sent over IPv6 to ::1" $'sent\n::1 probe to v6only.vc.test' \
    "$(send v6only.vc.test)"
  check "$label: one send is one lookup: one A query, then one AAAA query" $'A\nAAAA' \
    "$(grep -o 'query\[[A-Z]*\] v6only.vc.test' "$work/queries.log" | sed 's/query\[\(.*\)\].*/\1/')"
  check "$label: A and AAAA name: sent over IPv4 to its A record" \
    $'sent\n127.0.0.11 probe to dual.vc.test' "$(send dual.vc.test)"
  check "$label: missing name: an error, and nothing arrives" \
    "SendTo error [$not_available]" "$(send missing.vc.test)"

  # A text without a colon is a host name, however hexadecimal; with one, a literal.
  : >"$work/queries.log"
  check "$label: cafe: a host name, looked up" $'sent\n127.0.0.41 probe to cafe' "$(send cafe)"
  check "$label: cafe::1: an IPv6 literal" $'sent\ncafe::1 probe to cafe::1' "$(send cafe::1)"
  check "$label: [cafe::]: an IPv6 literal" $'sent\ncafe:: probe to [cafe::]' "$(send '[cafe::]')"
  check "$label: only cafe was asked of the DNS" "" \
    "$(grep -o 'query\[[A-Z]*\] [^ ]*cafe:[^ ]*' "$work/queries.log" || true)"
}

# Linux build: getaddrinfo with the namespace's resolv.conf.
run_probe() { in_ns "$probe" "$@"; }
run_checks linux 99

# Windows build under Wine: DnsQuery_W of DNSAPI.DLL. A prefix of its own, so that its
# wineserver (which owns the sockets) starts inside the namespace.
win_probe="${VC_WIN_BUILD_DIR:-}/tests/net_probe.exe"
wine_run="$(dirname "$0")/../../tools/wine-run"
if [ -f "$win_probe" ] && [ -x /usr/lib/wine/wineserver ]; then
  export WINEPREFIX="$work/wineprefix"
  run_probe() { in_ns "$wine_run" "$win_probe" "$@" 2>/dev/null | tr -d '\r'; }
  run_checks wine 10049
else
  echo "note: no Windows build at $win_probe; the Wine half was not run" >&2
fi

finish "all DNS checks passed"
