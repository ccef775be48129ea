#!/usr/bin/env bash
# The Windows build's TLS (Schannel through SSPI, the server judged by our own code through
# crypt32) under Wine, against the receivers of tls_test.sh: rsyslog (imtcp, gtls), one per
# server certificate, and syslog-ng (syslog(transport("tls"))), with certificates made for this
# run (lib/tls.sh). Every case ends in a delivery or a named refusal with nothing delivered:
#   - the trust table: valid; untrusted CA; wrong name; expired; pin matches; pin differs;
#     insecure; the system's store (which does not hold the test CA); an unreadable TlsCaFile;
#   - mutual TLS: accepted, refused for a certificate of another CA, refused for none;
#   - a server that accepts and never answers: the run ends after the delivery limit (5 s);
#   - a TLS 1.2 server that ends the connection after its handshake, over a slow link: refused;
#   - UDP and TCP runs load none of Windows' TLS libraries.
# Wine's Schannel runs on GnuTLS and shows less than Windows (the cases say what Windows says
# where Wine differs): TLS 1.2 only; no ApplyControlToken, so no close_notify (the end of our
# sending side stands for it) and no alert of ours; every alert of the server's comes as
# SEC_E_INTERNAL_ERROR; no SEC_I_INCOMPLETE_CREDENTIALS when the server asks for a certificate
# that we do not have; client keys in RSA only; no chain engine with a root store of its own
# (hExclusiveRoot), so the chain is built by the default engine and only our own check of
# TlsCaFile's certificates makes it trusted.
# Skipped (77) without the Windows build or Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${VC_SOURCE_DIR:?}"
source "$here/lib/receivers.sh"
source "$here/lib/tls.sh"
source "$here/lib/failures.sh"
command -v certtool >/dev/null || { echo "certtool (gnutls-bin) is not installed" >&2; exit 77; }
win_exe="${VC_WIN_BUILD_DIR:-}/vitalcaster.exe"
if [ ! -f "$win_exe" ] || [ ! -x /usr/lib/wine/wineserver ]; then
  echo "no Windows build at $win_exe, or no Wine: skipped" >&2
  exit 77
fi

work=$(mktemp -d)
export WINEPREFIX="$work/wineprefix"
cleanup() {
  vc_stop_receivers
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ ! -s "$work/holder.pid" ] || kill $(cat "$work/holder.pid") 2>/dev/null || true
  [ -n "${VC_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# The client certificates are made out to the name that the reports carry, as on Linux.
host=$(hostname -s)
certs=$work/certs
VC_CLIENT_CN=$host vc_make_certs "$certs"
VC_CLIENT_CN=$host vc_make_rsa_clients "$certs"

# The fingerprint of certs/NAME.pem in the notation a refusal shows: sha256:AB:CD:...
shown_pin() { vc_shown_pin "$certs/$1.sha256"; }

# One rsyslog per server certificate, each filing into its own folder, and syslog-ng.
vc_start_tls_receivers "$work" "$certs" "$host"

# One Wine prefix for the run, its server kept running between the cases (made, then once its
# first server has ended, started to stay).
wine() { "$VC_SOURCE_DIR/tools/wine-run" "$@"; }
wine cmd /c exit >/dev/null 2>&1 || true
/usr/lib/wine/wineserver -w 2>/dev/null || true
/usr/lib/wine/wineserver -p 600 || true

# prepare DIR KEY=VALUE...: the Windows program in DIR with a settings file of these keys
# (after the server, 127.0.0.1, and nothing else to report).
prepare() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cp "$win_exe" "$dir/vitalcaster.exe"
  vc_write_settings "$dir/vitalcaster.ini" "$@"
}

count_filed() { vc_count_filed "${log_dir[$1]}" "$2"; }

# deliver CASE RECEIVER EXPECTED KEY=VALUE...: one batch run under Wine; EXPECTED is
# "delivered", "delivered-insecure", or the text after "Error sending to 127.0.0.1:PORT: ".
rows=()
deliver() {
  local name=$1 receiver=$2 expected=$3 port=${tls_port[$2]}
  shift 3
  local dir=$work/case-${name//[^a-zA-Z0-9]/-}
  prepare "$dir" "SyslogServerPort=$port" "Transport=tls" "$@"
  local out want=""
  out=$(wine "$dir/vitalcaster.exe" run 2>/dev/null | tr -d '\r') || fail "$name: exit code $?"
  case $expected in
    delivered) ;;
    delivered-insecure) want="Sent to 127.0.0.1:$port (TlsInsecure=1: the server is not checked)" ;;
    *) want="Error sending to 127.0.0.1:$port: $expected" ;;
  esac
  [ "$out" = "$want" ] || fail "$name: printed '$out', expected '$want'"
  rows+=("| $name | $receiver | ${out:-(nothing: delivered)} |")
}

# confirm RECEIVER DELIVERED: a last report that the receiver must take (an alert, without
# checking the server), then exactly DELIVERED reports before it.
confirm() {
  local receiver=$1 delivered=$2 dir=$work/confirm-$1
  prepare "$dir" "SyslogServerPort=${tls_port[$receiver]}" "Transport=tls" "TlsInsecure=1" \
    "TlsClientCert=$certs/client-rsa.p12" "SendSpaceAlert=1" "MinFreeSpacePct=101"
  wine "$dir/vitalcaster.exe" run >/dev/null 2>&1 || fail "$receiver: closing run: exit code"
  vc_wait_reports "${log_dir[$receiver]}" $((delivered + 1)) 10 ||
    fail "$receiver: the closing alert was not filed"
  local alive alerts
  alive=$(count_filed "$receiver" '"Host is alive"')
  alerts=$(count_filed "$receiver" '"Low disk space"')
  [ "$alive" -eq "$delivered" ] && [ "$alerts" -eq 1 ] ||
    fail "$receiver: $alive reports and $alerts alerts filed, expected $delivered and 1"
}

client="TlsClientCert=$certs/client-rsa.p12"
trusted=("TlsCaFile=$certs/ca.pem" "TlsServerName=logs.vc.test" "$client")
for_ca=("TlsCaFile=$certs/ca.pem" "TlsServerName=logs.vc.test")

deliver "valid" server delivered "${trusted[@]}"
deliver "pin differs" server "pin mismatch ($(shown_pin server))" \
  "TlsPinSha256=$(cat "$certs/self.sha256")" "$client"
deliver "system trust store" server "certificate not trusted ($(shown_pin server))" \
  "TlsServerName=logs.vc.test" "$client"
deliver "TlsCaFile unreadable" server \
  "settings: TlsCaFile $certs/missing.pem: cannot be read" \
  "TlsCaFile=$certs/missing.pem" "TlsServerName=logs.vc.test" "$client"
deliver "TlsCaFile without a certificate" server \
  "settings: TlsCaFile $certs/ca.key: no certificate in it" \
  "TlsCaFile=$certs/ca.key" "TlsServerName=logs.vc.test" "$client"
deliver "mutual TLS, certificate of another CA" server \
  "client certificate refused: the server ended the connection" \
  "${for_ca[@]}" "TlsClientCert=$certs/stranger-rsa.p12"
# Windows: "client certificate refused: the server ended the connection", for Schannel says
# that the server asked (SEC_I_INCOMPLETE_CREDENTIALS); Wine's does not.
deliver "mutual TLS, no certificate" server "connection lost: closed by the server" "${for_ca[@]}"
confirm server 1
deliver "untrusted CA" untrusted "certificate not trusted ($(shown_pin untrusted))" \
  "${trusted[@]}"
deliver "insecure" untrusted delivered-insecure "TlsInsecure=1" "$client"
confirm untrusted 1
deliver "wrong name" wrongname "name mismatch: not for logs.vc.test ($(shown_pin wrongname))" \
  "${trusted[@]}"
confirm wrongname 0
deliver "expired" expired "certificate expired ($(shown_pin expired))" "${trusted[@]}"
confirm expired 0
deliver "pin matches" self delivered "TlsPinSha256=$(cat "$certs/self.sha256")" "$client"
deliver "pin matches, colons and capitals" self delivered "TlsPinSha256=$(shown_pin self)" "$client"
confirm self 2
if [ -n "${tls_port[ng]:-}" ]; then
  deliver "syslog-ng: valid" ng delivered "${trusted[@]}"
  # Windows: "client certificate refused" (the alert as SEC_E_CERT_UNKNOWN or
  # SEC_E_ILLEGAL_MESSAGE); Wine's Schannel gives every alert as SEC_E_INTERNAL_ERROR.
  deliver "syslog-ng: certificate of another CA" ng \
    "TLS handshake failed: SEC_E_INTERNAL_ERROR (0x80090304)" \
    "${for_ca[@]}" "TlsClientCert=$certs/stranger-rsa.p12"
  deliver "syslog-ng: no certificate" ng \
    "TLS handshake failed: SEC_E_INTERNAL_ERROR (0x80090304)" "${for_ca[@]}"
  confirm ng 1
  line=$(grep -h '"Host is alive"' "${log_dir[ng]}"/*.log | head -n 1)
  [ "$("$PYTHON" -c 'import json,sys; print(json.loads(sys.argv[1] or "{}").get("tls_cn"))' \
    "$line")" = "$host" ] || fail "syslog-ng filed no tls_cn $host: $line"
  echo "syslog-ng filed: $line"
fi

# A server that accepts the connection and never answers: the run ends after the delivery
# limit (and Wine's start).
silent=$(vc_free_tcp_port)
"$PYTHON" -c 'import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(8)
time.sleep(120)' "$silent" &
echo $! >"$work/holder.pid"
vc_wait_listening "$silent"
tls_port[silent]=$silent
start=$SECONDS
deliver "server that accepts and never answers" silent \
  "no answer in time (TlsInsecure=1: the server is not checked)" "TlsInsecure=1"
took=$((SECONDS - start))
[ "$took" -le 12 ] || fail "silent server: the run took $took s"
rows[-1]="${rows[-1]% |} ($took s) |"

# A TLS 1.2 server that closes 10 ms after its handshake without reading, behind a link of 20 ms
# each way (lib/late_refusal.py): its close reaches us after its last handshake message, and
# our report reaches it after its close. Taken for a delivery, were the report sent at once.
late=$(vc_free_tcp_port)
"$PYTHON" "$here/lib/late_refusal.py" "$late" "$certs/server.pem" "$certs/server.key" \
  >"$work/late.log" 2>&1 &
echo $! >>"$work/holder.pid"
vc_wait_listening "$late"
tls_port[late]=$late
deliver "TLS 1.2 server that closes after its handshake, over a slow link" late \
  "connection lost: closed by the server" "TlsPinSha256=$(cat "$certs/server.sha256")"

# What each transport loads (Wine's own account, WINEDEBUG=+loaddll): the TLS libraries of
# Windows only for TLS.
for transport in udp tcp tls; do
  prepare "$work/load-$transport" "SyslogServerPort=${tls_port[server]}" "Transport=$transport" \
    "${trusted[@]}"
  loaded=$(WINEDEBUG=+loaddll wine "$work/load-$transport/vitalcaster.exe" run 2>&1 >/dev/null |
    grep -o -i -E 'Loaded L"[^"]*\\(secur32|crypt32|ncrypt)\.dll"' | sort -u -f | wc -l || true)
  expected=0
  [ "$transport" = tls ] && expected=3
  [ "$loaded" -eq "$expected" ] || fail "$transport run: $loaded of secur32, crypt32, ncrypt loaded"
  echo "$transport run: secur32, crypt32 and ncrypt loaded: $([ "$loaded" -gt 0 ] && echo yes || echo no)"
done

echo "| case | receiver | batch line |"
echo "|---|---|---|"
printf '%s\n' "${rows[@]}"
finish "tls under Wine: ${#rows[@]} cases, every one delivered or refused by name"
