#!/usr/bin/env bash
# Failover servers, from the real batch run of both builds (Linux, and Windows under Wine) to the
# shipped rsyslog receivers over TLS, inside a network namespace of this test's own: dnsmasq
# answers for logs1.vc.test (127.0.0.1) and logs2.vc.test (127.0.0.2), nothing else under
# vc.test exists. Each case names the first server's failure and which receiver filed the report:
#   - the first server refused, silent (accepts and never answers: the 5 s limit), untrusted (a
#     receiver whose certificate is of another CA), a name without an address: the failover
#     server's receiver files the report, and the batch line says so, naming the failure;
#   - no server takes it: the line names each server's failure;
#   - UDP: a name without an address moves on; a datagram to a closed port counts as sent;
#   - TCP: the first server refused, a plain rsyslog TCP input takes it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${VC_BIN:?}" "${VC_SOURCE_DIR:?}"

if [ -z "${VC_FAILOVER_NS:-}" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: creating a network namespace needs root" >&2
    exit 77
  fi
  for tool in ip dnsmasq certtool rsyslogd; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed" >&2; exit 77; }
  done
  ns="vc-failover-$$"
  ip netns add "$ns" || { echo "skipped: no network namespace for root here" >&2; exit 77; }
  cleanup_ns() {
    ip netns del "$ns" 2>/dev/null || true
    rm -rf "/etc/netns/$ns"
  }
  trap cleanup_ns EXIT
  ip -n "$ns" link set lo up
  # ip netns exec bind-mounts these over /etc/resolv.conf and /etc/hosts.
  mkdir -p "/etc/netns/$ns"
  echo "nameserver 127.0.0.1" >"/etc/netns/$ns/resolv.conf"
  printf '127.0.0.1 localhost\n::1 localhost\n' >"/etc/netns/$ns/hosts"
  status=0
  VC_FAILOVER_NS=$ns ip netns exec "$ns" bash "$0" "$@" || status=$?
  exit "$status"
fi

# From here on inside the namespace.
source "$here/lib/receivers.sh"
source "$here/lib/tls.sh"
source "$here/lib/failures.sh"

work=$(mktemp -d)
chmod 755 "$work" # dnsmasq reads nothing of it, but runs as its own user
cleanup() {
  vc_stop_receivers
  [ -z "${dns_pid:-}" ] || kill "$dns_pid" 2>/dev/null || true
  [ -z "${silent_pid:-}" ] || kill "$silent_pid" 2>/dev/null || true
  [ -d "$work/wineprefix" ] && WINEPREFIX="$work/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null
  wait 2>/dev/null || true
  [ -n "${VC_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

dnsmasq --keep-in-foreground --no-resolv --no-hosts --listen-address=127.0.0.1 \
  --bind-interfaces --port=53 --local=/vc.test/ --pid-file="$work/dnsmasq.pid" \
  --host-record=logs1.vc.test,127.0.0.1 --host-record=logs2.vc.test,127.0.0.2 \
  2>"$work/dnsmasq.log" &
dns_pid=$!
answers() { getent hosts logs2.vc.test >/dev/null; }
wait_for 10 answers || { cat "$work/dnsmasq.log" >&2; echo "dnsmasq did not answer" >&2; exit 1; }

host=$(hostname -s)
certs=$work/certs
VC_CLIENT_CN=$host vc_make_certs "$certs"
VC_CLIENT_CN=$host vc_make_rsa_clients "$certs"

# The failover server's receiver (its certificate for logs.vc.test, of the trusted CA) and one
# whose certificate the program must refuse. Each files into its own folder.
declare -A tls udp logs
for receiver in server untrusted; do
  tls[$receiver]=$(vc_free_tcp_port)
  udp[$receiver]=$(rsyslog_free_port)
  logs[$receiver]=$work/rs-$receiver/log
  vc_start_rsyslog_tls "$work/rs-$receiver" "${udp[$receiver]}" "${tls[$receiver]}" "$certs" \
    "$receiver" "$host"
done
# A plain receiver with a TCP input beside its UDP one, for the TCP cases.
tcp=$(vc_free_tcp_port)
udp[tcp]=$(rsyslog_free_port)
logs[tcp]=$work/rs-tcp/log
printf 'module(load="imtcp")\ninput(type="imtcp" port="%s" ruleset="vitalcaster")\n' "$tcp" \
  >"$work/tcp-input.conf"
VC_RSYSLOG_EXTRA="$work/tcp-input.conf" vc_start_rsyslog "$work/rs-tcp" "${udp[tcp]}"
vc_wait_listening "$tcp"
closed=$(vc_free_tcp_port)
closed2=$(vc_free_tcp_port)
closed_udp=$(rsyslog_free_port)
# A server that accepts the connection (the kernel does, from the backlog) and never answers.
silent=$(vc_free_tcp_port)
"$PYTHON" -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(8)
while True: time.sleep(60)' "$silent" &
silent_pid=$!
vc_wait_listening "$silent"

count_alive() { vc_count_filed "$1" '"Host is alive"'; }
alive_at_least() { [ "$(count_alive "$1")" -ge "$2" ]; }

# run BUILD CASE PRIMARY PORT FAILOVER EXPECTED RECEIVER KEY=VALUE...: one batch run of BUILD
# (linux, wine) with the primary server PRIMARY:PORT and FailoverServers=FAILOVER; it must print
# EXPECTED, and RECEIVER (server, tcp; none: no receiver) must file one more report.
rows=()
declare -A filed=([server]=0 [tcp]=0 [untrusted]=0)
run() {
  local build=$1 name=$2 primary=$3 port=$4 failover=$5 expected=$6 receiver=$7
  shift 7
  local dir=$work/$build-${name//[^a-zA-Z0-9]/-}
  mkdir -p "$dir"
  { echo "[Config]"; echo "SyslogServerIp=$primary"; echo "SyslogServerPort=$port"
    echo "FailoverServers=$failover"; printf '%s\n' "$@"; } | sed 's/$/\r/' >"$dir/vitalcaster.ini"
  local out
  if [ "$build" = linux ]; then
    cp "$VC_BIN" "$dir/vitalcaster"
    out=$("$dir/vitalcaster" run 2>&1 | tr -d '\r') || fail "$build $name: exit code $?"
  else
    cp "$win_exe" "$dir/vitalcaster.exe"
    out=$("$VC_SOURCE_DIR/tools/wine-run" "$dir/vitalcaster.exe" run 2>/dev/null | tr -d '\r') ||
      fail "$build $name: exit code $?"
  fi
  [ "$out" = "$expected" ] || fail "$build $name: printed '$out', expected '$expected'"
  if [ "$receiver" != none ]; then
    filed[$receiver]=$((filed[$receiver] + 1))
    wait_for 10 alive_at_least "${logs[$receiver]}" "${filed[$receiver]}" ||
      fail "$build $name: the failover receiver ($receiver) filed nothing"
  fi
  rows+=("| $build | $name | $receiver | ${out:-(nothing printed)} |")
}

# cases BUILD REFUSED_ERRNO NOADDR_ERRNO CLIENT_P12: the failover table for one build.
cases() {
  local build=$1 refused=$2 noaddr=$3 client=$4
  local keys=("Transport=tls" "TlsCaFile=$certs/ca.pem" "TlsServerName=logs.vc.test"
    "TlsClientCert=$certs/$client")
  local to=logs2.vc.test:${tls[server]}
  run "$build" "first refused" logs1.vc.test "$closed" "$to" \
    "Sent to failover server $to (logs1.vc.test:$closed: connection refused [$refused])" server \
    "${keys[@]}"
  run "$build" "first silent" logs1.vc.test "$silent" "$to" \
    "Sent to failover server $to (logs1.vc.test:$silent: no answer in time)" server "${keys[@]}"
  run "$build" "first untrusted" logs1.vc.test "${tls[untrusted]}" "$to" \
    "Sent to failover server $to (logs1.vc.test:${tls[untrusted]}: certificate not trusted ($(vc_shown_pin "$certs/untrusted.sha256")))" \
    server "${keys[@]}"
  run "$build" "name without an address" nowhere.vc.test "${tls[server]}" "$to" \
    "Sent to failover server $to (nowhere.vc.test:${tls[server]}: no address for the server)" \
    server "${keys[@]}"
  run "$build" "no server takes it" logs1.vc.test "$closed" "127.0.0.3:$closed2" \
    "Error sending to logs1.vc.test:$closed: connection refused [$refused]; 127.0.0.3:$closed2: connection refused [$refused]" \
    none "${keys[@]}"
  run "$build" "udp: name without an address" nowhere.vc.test "${udp[server]}" \
    "logs2.vc.test:${udp[server]}" \
    "Sent to failover server logs2.vc.test:${udp[server]} (nowhere.vc.test:${udp[server]}: SendTo error [$noaddr])" \
    server
  # UDP has no answer: a datagram that went out counts as sent, wherever it went.
  run "$build" "udp: a closed port is no failure" logs1.vc.test "$closed_udp" \
    "logs2.vc.test:${udp[server]}" "" none
  run "$build" "tcp: first refused" logs1.vc.test "$closed" "logs2.vc.test:$tcp" \
    "Sent to failover server logs2.vc.test:$tcp (logs1.vc.test:$closed: connection refused [$refused])" \
    tcp "Transport=tcp"
}

cases linux 111 99 client.p12

win_exe="${VC_WIN_BUILD_DIR:-}/vitalcaster.exe"
if [ -f "$win_exe" ] && [ -x /usr/lib/wine/wineserver ]; then
  # wineserver (which owns the sockets) starts inside the namespace.
  export WINEPREFIX="$work/wineprefix"
  "$VC_SOURCE_DIR/tools/wine-run" cmd /c exit >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -p 600 || true
  cases wine 10061 10049 client-rsa.p12
else
  echo "no Windows build at $win_exe, or no Wine: the Linux build alone" >&2
fi

# Nothing more than counted reached a receiver (a closing report, once filed, shows that each
# has read everything before it), and nothing the untrusted one.
for receiver in server tcp untrusted; do
  vc_send_udp "${udp[$receiver]}" '<161>1 - closing vitalcaster - - - Low disk space'
  closing() { [ "$(vc_count_filed "${logs[$receiver]}" '"Low disk space"')" -ge 1 ]; }
  wait_for 10 closing || fail "$receiver: the closing report was not filed"
  [ "$(count_alive "${logs[$receiver]}")" -eq "${filed[$receiver]}" ] ||
    fail "$receiver filed $(count_alive "${logs[$receiver]}") reports, expected ${filed[$receiver]}"
done

printf '%s\n' "| build | case | filed by receiver | batch line |" "| --- | --- | --- | --- |" "${rows[@]}"
finish "failover: every case as expected"
