#!/usr/bin/env bash
# Reports over TLS (RFC 5425) from the real batch run to the shipped receivers, rsyslog (imtcp,
# gtls) and syslog-ng (syslog(transport("tls"))), on loopback ports, with certificates made for
# this run (lib/tls.sh). Every case ends in a delivery or a named refusal with nothing
# delivered:
#   - the trust table: valid; untrusted CA; wrong name; expired; pin matches; pin differs;
#     insecure; the system's store (which does not hold the test CA); an address without
#     TlsServerName for a certificate that does not carry it;
#   - mutual TLS: accepted, refused for a certificate of another CA, refused for none;
#   - syslog-ng files the client certificate's name as "tls_cn", and vitalcaster-watch marks a
#     host UNVERIFIED when its newest report came with a certificate of another name (a fleet
#     member's heartbeat under this host's name), and not once its own certificate is back;
#   - a server that accepts and never answers: the run ends after the delivery limit (5 s),
#     with GnuTLS mapped into the process by then; UDP and TCP runs load nothing of it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${VC_BIN:?}" "${VC_SOURCE_DIR:?}"
source "$here/lib/receivers.sh"
source "$here/lib/tls.sh"
source "$here/lib/failures.sh"
command -v certtool >/dev/null || { echo "certtool (gnutls-bin) is not installed" >&2; exit 77; }

# VC_KEEP=1 keeps the work folder (certificates, receivers' files) for a look afterwards.
work=$(mktemp -d)
cleanup() {
  vc_stop_receivers
  local holder
  for holder in "$work"/*.pid; do
    [ ! -s "$holder" ] || kill "$(cat "$holder")" 2>/dev/null || true
  done
  [ -n "${VC_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# The name the reports carry: the host name up to its first dot. The client certificate is
# made out to it, as an administrator would.
host=$(hostname -s)
VC_CLIENT_CN=$host vc_make_certs "$work/certs"
certs=$work/certs

# The fingerprint of certs/NAME.pem in the notation a refusal shows: sha256:AB:CD:...
shown_pin() { vc_shown_pin "$certs/$1.sha256"; }

# One rsyslog per server certificate, each filing into its own folder, and syslog-ng.
vc_start_tls_receivers "$work" "$certs" "$host"

# prepare DIR KEY=VALUE...: a copy of the program in DIR with a settings file of these keys
# (after the server, 127.0.0.1, and nothing else to report).
prepare() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cp "$VC_BIN" "$dir/vitalcaster"
  vc_write_settings "$dir/vitalcaster.ini" "$@"
}

# Reports filed by a receiver, probes left out: "Host is alive" from the cases, one alert
# ("Low disk space") from each receiver's last run, which shows that the receiver has read
# everything before it.
# count_filed RECEIVER TEXT: how many filed reports hold TEXT.
count_filed() { vc_count_filed "${log_dir[$1]}" "$2"; }

# deliver CASE RECEIVER EXPECTED KEY=VALUE...: one batch run; EXPECTED is "delivered", or the
# text after "Error sending to 127.0.0.1:PORT: ".
deliver() {
  local name=$1 receiver=$2 expected=$3 port=${tls_port[$2]}
  shift 3
  local dir=$work/case-${name// /-}
  prepare "$dir" "SyslogServerPort=$port" "Transport=tls" "$@"
  local out
  # The line ends in CR LF.
  out=$("$dir/vitalcaster" run 2>&1 | tr -d '\r') || fail "$name: exit code $?"
  local want=""
  case $expected in
    delivered) ;;
    delivered-insecure) want="Sent to 127.0.0.1:$port (TlsInsecure=1: the server is not checked)" ;;
    *) want="Error sending to 127.0.0.1:$port: $expected" ;;
  esac
  [ "$out" = "$want" ] || fail "$name: printed '$out', expected '$want'"
  echo "| $name | $receiver | ${out:-(nothing: delivered)} |"
}

# confirm RECEIVER DELIVERED: ends a receiver's cases with a report it must take (an alert,
# over TLS without checking), then checks that exactly DELIVERED reports came before it.
confirm() {
  local receiver=$1 delivered=$2 dir=$work/confirm-$1
  prepare "$dir" "SyslogServerPort=${tls_port[$receiver]}" "Transport=tls" "TlsInsecure=1" \
    "TlsClientCert=$certs/client.p12" "SendSpaceAlert=1" "MinFreeSpacePct=101"
  "$dir/vitalcaster" run >/dev/null
  vc_wait_reports "${log_dir[$receiver]}" $((delivered + 1)) 10 ||
    fail "$receiver: the closing alert was not filed"
  local alive alerts
  alive=$(count_filed "$receiver" '"Host is alive"')
  alerts=$(count_filed "$receiver" '"Low disk space"')
  [ "$alive" -eq "$delivered" ] && [ "$alerts" -eq 1 ] ||
    fail "$receiver: $alive reports and $alerts alerts filed, expected $delivered and 1"
}

# same_as_udp RECEIVER: the same report sent over UDP to the receiver's UDP input is filed as
# the TLS one was, but for the time and the client certificate's name.
same_as_udp() {
  local receiver=$1 dir=$work/udp-$1
  prepare "$dir" "SyslogServerPort=${udp_port[$1]}" "SendDiskStats=1" "SendDiskPct=1"
  "$dir/vitalcaster" run >/dev/null
  vc_wait_reports "${log_dir[$receiver]}" 3 10 || fail "$receiver: the UDP report was not filed"
  "$PYTHON" - "${log_dir[$receiver]}/$host.log" <<'PY' || fail "$receiver: TLS and UDP filed apart"
import json, re, sys
# Two writers may file out of order; the free space moves between the runs.
def shape(line):
    line = dict(line, sd=re.sub(r"[0-9.]+%", "N%", line["sd"]))
    line["report"] = sorted(line.get("report", {}))
    line.pop("time"), line.pop("received", None)
    return line
lines = [json.loads(l) for l in open(sys.argv[1]) if '"Host is alive"' in l]
over_tls = [l for l in lines if "tls_cn" in l] or lines[:1]
over_udp = [l for l in lines if l is not over_tls[0]]
for l in over_tls:
    l.pop("tls_cn", None)
sys.exit(0 if len(lines) == 2 and shape(over_tls[0]) == shape(over_udp[0]) else 1)
PY
}

trusted=("TlsCaFile=$certs/ca.pem" "TlsServerName=logs.vc.test" "TlsClientCert=$certs/client.p12"
  "SendDiskStats=1" "SendDiskPct=1")
client="TlsClientCert=$certs/client.p12"

# A key written twice: the first counts, so a misspelt transport is not undone by a later
# "udp", and nothing goes out, not even to the receiver's UDP input (confirm counts it).
twice_stays_an_error() {
  local dir=$work/case-twice out port=${udp_port[server]}
  prepare "$dir" "SyslogServerPort=$port" "Transport=tsl" "Transport=udp"
  out=$("$dir/vitalcaster" run 2>&1 | tr -d '\r') || fail "Transport twice: exit code $?"
  [ "$out" = "Error sending to 127.0.0.1:$port: settings: Transport=tsl is not udp, tcp or tls" ] ||
    fail "Transport twice: printed '$out'"
  echo "| Transport=tsl, then Transport=udp | server (UDP) | $out |"
}

# The cases, one group per receiver; the groups run at once.
group_server() {
  deliver "valid" server delivered "${trusted[@]}"
  deliver "pin differs" server "pin mismatch ($(shown_pin server))" \
    "TlsPinSha256=$(cat "$certs/self.sha256")" "$client"
  deliver "system trust store" server "certificate not trusted ($(shown_pin server))" \
    "TlsServerName=logs.vc.test" "$client"
  deliver "address without TlsServerName, certificate without it" server \
    "name mismatch: not for 127.0.0.1 ($(shown_pin server))" "TlsCaFile=$certs/ca.pem"
  deliver "mutual TLS, certificate of another CA" server \
    "client certificate refused: the server ended the connection" \
    "TlsCaFile=$certs/ca.pem" "TlsServerName=logs.vc.test" "TlsClientCert=$certs/stranger.p12"
  deliver "mutual TLS, no certificate" server \
    "client certificate refused: the server ended the connection" \
    "TlsCaFile=$certs/ca.pem" "TlsServerName=logs.vc.test"
  twice_stays_an_error
  confirm server 1
  same_as_udp server
  echo "rsyslog filed: $(grep -h '"Host is alive"' "${log_dir[server]}/$host.log" | head -n 1)"
}
group_untrusted() {
  deliver "untrusted CA" untrusted "certificate not trusted ($(shown_pin untrusted))" \
    "${trusted[@]}"
  deliver "insecure" untrusted delivered-insecure "TlsInsecure=1" "$client"
  confirm untrusted 1
}
group_wrongname() {
  deliver "wrong name" wrongname "name mismatch: not for logs.vc.test ($(shown_pin wrongname))" \
    "${trusted[@]}"
  confirm wrongname 0
}
group_expired() {
  deliver "expired" expired "certificate expired ($(shown_pin expired))" "${trusted[@]}"
  confirm expired 0
}
group_self() {
  deliver "pin matches" self delivered "TlsPinSha256=$(cat "$certs/self.sha256")" "$client"
  deliver "pin matches, colons and capitals" self delivered "TlsPinSha256=$(shown_pin self)" \
    "$client"
  confirm self 2
}
group_ng() {
  [ -n "${tls_port[ng]:-}" ] || return 0
  deliver "syslog-ng: valid" ng delivered "${trusted[@]}"
  deliver "syslog-ng: certificate of another CA" ng "client certificate refused" \
    "TlsCaFile=$certs/ca.pem" "TlsServerName=logs.vc.test" "TlsClientCert=$certs/stranger.p12"
  deliver "syslog-ng: no certificate" ng "client certificate refused" \
    "TlsCaFile=$certs/ca.pem" "TlsServerName=logs.vc.test"
  confirm ng 1
  same_as_udp ng
  # The client certificate's name beside the reported one.
  local line
  line=$(grep -h '"Host is alive"' "${log_dir[ng]}/$host.log" | grep '"tls_cn"' || true)
  [ "$("$PYTHON" -c 'import json,sys; print(json.loads(sys.argv[1] or "{}").get("tls_cn"))' \
    "$line")" = "$host" ] || fail "syslog-ng filed no tls_cn $host: $line"
  echo "syslog-ng filed: $line"
  watch_judges "impostor" UNVERIFIED 2 "UNVERIFIED (certificate: impostor)"
  watch_judges "client" OK 0 "OK"
}

# watch_judges CERTIFICATE STATE CODE TEXT: one more report to syslog-ng with the client
# certificate CERTIFICATE.p12, then vitalcaster-watch on its folder: the host is in STATE in
# status, and check exits with CODE and says TEXT.
watch_judges() {
  local certificate=$1 state=$2 code=$3 text=$4 before status check got=0
  before=$(vc_report_count "${log_dir[ng]}")
  deliver "syslog-ng: report with $certificate's certificate" ng delivered \
    "TlsCaFile=$certs/ca.pem" "TlsServerName=logs.vc.test" "TlsClientCert=$certs/$certificate.p12"
  vc_wait_reports "${log_dir[ng]}" $((before + 1)) 10 || fail "$certificate: report not filed"
  status=$("$VC_BUILD_DIR/vitalcaster-watch" status --dir "${log_dir[ng]}" --color never |
    awk -v host="$host" '$1 == host' || true)
  check=$("$VC_BUILD_DIR/vitalcaster-watch" check --dir "${log_dir[ng]}") || got=$?
  grep -q "^$host *$state " <<<"$status" || fail "$certificate: status says '$status'"
  [ "$got" -eq "$code" ] && grep -q "$text" <<<"$check" ||
    fail "$certificate: check exited $got: $check"
  echo "watch after $certificate's report: $status"
  echo "  check: $(head -n 1 <<<"$check")"
}

# A server that accepts the connection and never answers: the run ends after the delivery
# limit, and by then the TLS library is mapped. UDP and TCP runs load nothing of it.
group_silent() {
  local silent start run mapped took want
  silent=$(vc_free_tcp_port)
  "$PYTHON" -c 'import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(8)
time.sleep(60)' "$silent" &
  holder=$!
  echo "$holder" >"$work/holder.pid"
  vc_wait_listening "$silent"
  prepare "$work/silent" "SyslogServerPort=$silent" "Transport=tls" "TlsInsecure=1"
  start=$SECONDS
  "$work/silent/vitalcaster" run >"$work/silent/out.crlf" &
  run=$!
  mapped=0
  # Ended, noting on the way whether the TLS library is mapped into it.
  silent_run_ended() {
    grep -qs libgnutls "/proc/$run/maps" && mapped=1
    process_ended "$run"
  }
  wait_for 20 silent_run_ended || { fail "silent server: the run had not ended after 20 s"; kill "$run"; }
  wait "$run" || fail "silent server: exit code"
  took=$((SECONDS - start))
  tr -d '\r' <"$work/silent/out.crlf" >"$work/silent/out"
  want="Error sending to 127.0.0.1:$silent: no answer in time (TlsInsecure=1: the server is not checked)"
  [ "$(cat "$work/silent/out")" = "$want" ] || fail "silent server: printed '$(cat "$work/silent/out")'"
  [ "$took" -le 12 ] || fail "silent server: the run took $took s"
  [ "$mapped" -eq 1 ] || fail "silent server: libgnutls was never mapped in the TLS run"
  echo "| server that accepts and never answers | python listener | $(cat "$work/silent/out") ($took s) |"
}

# A TLS 1.2 server that closes 10 ms after its handshake without reading, behind a link of 20 ms
# each way (lib/late_refusal.py), as rsyslog refuses a client that is no permitted peer: its
# close reaches us after its last handshake message, and a report sent at once would reach it
# after its close and pass for delivered.
group_late() {
  tls_port[late]=$(vc_free_tcp_port)
  "$PYTHON" "$here/lib/late_refusal.py" "${tls_port[late]}" "$certs/server.pem" \
    "$certs/server.key" >"$work/late.log" 2>&1 &
  echo $! >"$work/late.pid"
  vc_wait_listening "${tls_port[late]}"
  deliver "TLS 1.2 server that closes after its handshake, over a slow link" late \
    "connection lost: closed by the server" "TlsPinSha256=$(cat "$certs/server.sha256")"
}

# The groups at once, each in a subshell with its output in a file of its own.
run_groups "$work" server untrusted wrongname expired self ng silent late
# What each transport loads (the dynamic loader's own account, LD_DEBUG=files).
for transport in udp tcp tls; do
  prepare "$work/load-$transport" "SyslogServerPort=${tls_port[server]}" "Transport=$transport" \
    "${trusted[@]}"
  loaded=$(LD_DEBUG=files "$work/load-$transport/vitalcaster" run 2>&1 >/dev/null |
    grep -c 'file=libgnutls' || true)
  expected=0
  [ "$transport" = tls ] && expected=1
  [ "$loaded" -ge "$expected" ] && { [ "$expected" -eq 1 ] || [ "$loaded" -eq 0 ]; } ||
    fail "$transport run: libgnutls loaded $loaded times"
  echo "$transport run: libgnutls loaded: $([ "$loaded" -gt 0 ] && echo yes || echo no)"
done

echo "| case | receiver | batch line |"
echo "|---|---|---|"
cat "$work"/group-*.out | grep '^|' || true
finish "tls: $(cat "$work"/group-*.out | grep -c '^|') cases, every one delivered or refused by name"
