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
source "$here/lib/wine.sh"
source "$here/lib/wait.sh"
command -v certtool >/dev/null || { echo "certtool (gnutls-bin) is not installed" >&2; exit 77; }
if ! vc_windows_build; then
  echo "no Windows build at $win_exe, or no Wine: skipped" >&2
  exit 77
fi

work=$(mktemp -d)
vc_wine_prefix "$work"
cleanup() {
  vc_stop_receivers
  vc_wine_stop
  [ ! -s "$work/holder.pid" ] || kill $(cat "$work/holder.pid") 2>/dev/null || true
  [ ! -s "$work/servers.pids" ] || kill $(cat "$work/servers.pids") 2>/dev/null || true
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
# The client certificate from the machine's store (TlsClientCertStore): client-rsa.p12 put into
# LocalMachine\My of this run's prefix by the test helper. Its key goes into the user's key
# storage: Wine's crypt32 looks for a certificate's key only there (a key in the machine's
# storage is SEC_E_UNKNOWN_CREDENTIALS under Wine), and it has no non-exportable CNG keys. These
# cases come first: Wine gives the key of the same PKCS#12 file the same container, which a
# later TlsClientCert run of that file deletes when it ends (Windows gives each import its own).
wine "$VC_WIN_BUILD_DIR/tests/store_import.exe" "$certs/client-rsa.p12" user-key >/dev/null ||
  fail "the test helper could not put client-rsa.p12 into LocalMachine\\My"
client_sha256=$(certtool --fingerprint --hash sha256 --infile "$certs/client-rsa.pem" 2>/dev/null)
deliver "machine store, by subject" server delivered "${for_ca[@]}" "TlsClientCertStore=CN=$host"
deliver "machine store, the computer's name" server delivered "${for_ca[@]}" \
  "TlsClientCertStore=computer"
if [ -n "${tls_port[ng]:-}" ]; then
  deliver "syslog-ng: machine store, by fingerprint" ng delivered "${for_ca[@]}" \
    "TlsClientCertStore=sha256:$client_sha256"
fi
deliver "machine store, no certificate for the subject" server \
  "settings: TlsClientCertStore CN=nobody: no certificate of LocalMachine\\My for CN=nobody with its key, in date and for clients" \
  "${for_ca[@]}" "TlsClientCertStore=CN=nobody"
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
confirm server 3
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
  confirm ng 2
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

# The hostile servers and files of tls_hostile_test.sh (lib/hostile_server.py), against the
# Windows build: the same lines where Wine lets it show them. Their certificates are made by a CA
# of RSA keys, with RSA keys: Wine's crypt32 cannot check an ECDSA signature with SHA-1 at all.
# Beside them, names with a NUL byte inside (lib/make_cert.py).
hostile=$work/hostile
mkdir -p "$hostile"
"$PYTHON" "$here/lib/make_cert.py" "$hostile/ca" self --cn "VC Hostile CA" --ca --rsa 2048
VC_HOSTILE_KEY_TYPE="--key-type=rsa --bits=2048" vc_make_hostile_certs "$hostile"
nul='logs.vc.test\0.evil.test'
"$PYTHON" "$here/lib/make_cert.py" "$hostile/nul" "$hostile/ca" --cn "$nul" --dns "$nul" --rsa 2048
"$PYTHON" "$here/lib/make_cert.py" "$hostile/nulcn" "$hostile/ca" --cn "$nul" --rsa 2048
: >"$work/servers.pids"
declare -A port
serve() { vc_hostile_serve "$work" "$@" || fail "$1: the server did not start"; }
tls_serve() {
  local name=$1 cert=$2
  shift 2
  serve "$name" tls --chain "$hostile/$cert.pem" --key "$hostile/$cert.key" "$@"
}
hostile_pin() { vc_shown_pin "$hostile/$1.sha256"; }
received() { [ -s "$work/$1.received" ]; }

# hostile CASE SERVER EXPECTED HOST KEY=VALUE...: one batch run under Wine against port[SERVER]
# of HOST; EXPECTED as for deliver.
hostile() {
  local name=$1 server=$2 expected=$3 host=$4 to=${port[$2]}
  shift 4
  local dir=$work/hostile-${name//[^a-zA-Z0-9]/-} shown=$host
  [[ $host == *:* ]] && shown="[$host]"
  mkdir -p "$dir"
  cp "$win_exe" "$dir/vitalcaster.exe"
  { echo "[Config]"; echo "SyslogServerIp=$host"; echo "SyslogServerPort=$to"
    printf '%s\n' "$@"; } | sed 's/$/\r/' >"$dir/vitalcaster.ini"
  local out want=""
  out=$(timeout 20 "$VC_SOURCE_DIR/tools/wine-run" "$dir/vitalcaster.exe" run 2>/dev/null |
    tr -d '\r') || fail "$name: exit code $?"
  [ "$expected" = delivered ] || want="Error sending to $shown:$to: $expected"
  [ "$out" = "$want" ] || fail "$name: printed '$out', expected '$want'"
  rows+=("| $name | $server | ${out:-(nothing: delivered)} |")
}

for name in future othernames dnsaddress clientonly rsa1024 sha1 nul nulcn; do
  tls_serve "$name" "$name"
done
tls_serve address address --no-sni
tls_serve address6 address --no-sni --bind ::1
tls_serve addressname address
serve chained tls --chain "$hostile/chained-send.pem" --key "$hostile/chained.key"
serve sni tls --chain "$certs/server.pem" --key "$certs/server.key" --sni logs.vc.test
serve old tls --chain "$certs/server.pem" --key "$certs/server.key" --versions 1.0-1.1
serve mutual12 tls --chain "$certs/server.pem" --key "$certs/server.key" --versions 1.2-1.2 \
  --client-ca "$certs/ca.pem"
serve blackhole backlog
serve reset tcp-reset
serve close tcp-close
serve silent tcp-silent
serve counter tcp-close
h_trusted=("Transport=tls" "TlsServerName=logs.vc.test" "TlsCaFile=$hostile/ca.pem")
h_address=("Transport=tls" "TlsCaFile=$hostile/ca.pem")
t_trusted=("Transport=tls" "${trusted[@]}")
t_for_ca=("Transport=tls" "${for_ca[@]}")
l=127.0.0.1
hostile "leaf not yet valid" future "certificate expired ($(hostile_pin future))" $l \
  "${h_trusted[@]}"
hostile "leaf not yet valid, pinned" future "certificate expired ($(hostile_pin future))" $l \
  "Transport=tls" "TlsPinSha256=$(cat "$hostile/future.sha256")"
hostile "the name only as a URI, and as the common name" othernames \
  "name mismatch: not for logs.vc.test ($(hostile_pin othernames))" $l "${h_trusted[@]}"
hostile "a NUL in the DNS name and the common name" nul \
  "name mismatch: not for logs.vc.test ($(hostile_pin nul))" $l "${h_trusted[@]}"
hostile "a NUL in the common name, no alternative name" nulcn \
  "name mismatch: not for logs.vc.test ($(hostile_pin nulcn))" $l "${h_trusted[@]}"
hostile "address entries, server given as an IPv4 address" address delivered $l \
  "${h_address[@]}"
hostile "address entries, server given as an IPv6 address" address6 delivered ::1 \
  "${h_address[@]}"
hostile "address entries only: the common name does not count" addressname \
  "name mismatch: not for logs.vc.test ($(hostile_pin address))" $l "${h_trusted[@]}"
hostile "address entries, another address" address \
  "name mismatch: not for 127.0.0.2 ($(hostile_pin address))" $l "${h_address[@]}" \
  "TlsServerName=127.0.0.2"
hostile "a DNS name that reads as the address" dnsaddress \
  "name mismatch: not for 127.0.0.1 ($(hostile_pin dnsaddress))" $l "${h_address[@]}"
hostile "a certificate for clients only" clientonly \
  "certificate not for servers ($(hostile_pin clientonly))" $l "${h_trusted[@]}"
hostile "an RSA key of 1024 bits" rsa1024 \
  "certificate key or signature too weak: a key of 1024 bits ($(hostile_pin rsa1024))" $l \
  "${h_trusted[@]}"
hostile "a SHA-1 signature" sha1 \
  "certificate key or signature too weak: a SHA-1 signature ($(hostile_pin sha1))" $l \
  "${h_trusted[@]}"
hostile "chain through an intermediate" chained delivered $l "Transport=tls" \
  "TlsServerName=logs.vc.test" "TlsCaFile=$hostile/chain-ca.pem"
hostile "pin of the last certificate sent, not the server's own" chained \
  "pin mismatch ($(hostile_pin chained))" $l "Transport=tls" \
  "TlsPinSha256=$(cat "$hostile/intermediate.sha256")"
hostile "a server that needs SNI" sni delivered $l "${t_trusted[@]}"
# Wine's Schannel agrees on TLS 1.1 with it; Windows would offer 1.2 and 1.3 only.
hostile "a server that offers only TLS 1.0 and 1.1" old \
  "TLS version or cipher refused: the server chose TLS 1.1" $l "${t_trusted[@]}"
hostile "TLS 1.2, our client certificate taken" mutual12 delivered $l "${t_for_ca[@]}" "$client"
# Windows: "client certificate refused" (Wine gives the server's alert as SEC_E_INTERNAL_ERROR).
hostile "TLS 1.2, our client certificate refused" mutual12 \
  "TLS handshake failed: SEC_E_INTERNAL_ERROR (0x80090304)" $l "${t_for_ca[@]}" \
  "TlsClientCert=$certs/stranger-rsa.p12"
start=$SECONDS
hostile "a connect that is never answered" blackhole "no answer in time" $l "${t_trusted[@]}"
took=$((SECONDS - start))
[ "$took" -le 12 ] || fail "the unanswered connect took $took s (and Wine's start)"
# Windows' recv fails with WSAECONNRESET; Wine's returns 0, as for a close, and only its poll
# flags the error, which the socket code asks: the same line either way.
hostile "TCP server that resets after the report" reset "connection lost: reset by the server" \
  $l "Transport=tcp"
hostile "TCP server that closes after the report" close delivered $l "Transport=tcp"
hostile "TCP server that stays silent" silent delivered $l "Transport=tcp"
for name in future othernames nul nulcn dnsaddress clientonly rsa1024 sha1 old; do
  ! received "$name" || fail "$name: a refused server received the report"
done
for name in address address6 chained sni mutual12 reset close silent; do
  received "$name" || fail "$name: the delivered report did not arrive"
done

# TlsCaFile and TlsClientCert that are no bounded regular file, or hold the wrong thing: a
# settings error at once, no connection made. Wine's PKCS#12 import takes only a file with an
# RSA key and its certificate, and says nothing more of any other: a PKCS#12 file with a
# password, of another key, or without a certificate is "not a PKCS#12 file" under Wine
# (Windows: "protected by a password", "key and certificate do not belong together", "no
# certificate in it").
mkfifo "$work/fifo"
truncate -s $((16 * 1024 * 1024 + 1)) "$work/big.pem"
printf '# nothing here\n' >"$work/empty.pem"
cp "$certs/server.pem" "$work/not-p12.p12"
certtool --to-p12 --load-privkey "$certs/client-rsa.key" --load-certificate \
  "$certs/client-rsa.pem" --p12-name c --password secret --outder --outfile "$work/password.p12" \
  2>/dev/null
a="settings: TlsCaFile" p="settings: TlsClientCert"
files=(
  "TlsCaFile=$work/fifo|$a $work/fifo: not a regular file"
  "TlsClientCert=$work/fifo|$p $work/fifo: not a regular file"
  "TlsCaFile=/dev/zero|$a /dev/zero: not a regular file"
  "TlsClientCert=$work|$p $work: not a regular file"
  "TlsCaFile=$work/big.pem|$a $work/big.pem: larger than 16 MB"
  "TlsClientCert=$work/big.pem|$p $work/big.pem: larger than 1 MB"
  "TlsCaFile=$work/none.pem|$a $work/none.pem: cannot be read"
  "TlsCaFile=$work/empty.pem|$a $work/empty.pem: no certificate in it"
  "TlsClientCert=$work/not-p12.p12|$p $work/not-p12.p12: not a PKCS#12 file"
  "TlsClientCert=$work/password.p12|$p $work/password.p12: not a PKCS#12 file"
)
for entry in "${files[@]}"; do
  key=${entry%%|*}
  ca=()
  [[ $key == TlsCaFile=* ]] || ca=("TlsCaFile=$certs/ca.pem")
  hostile "${key%%=*} ${key#*=}" counter "${entry#*|}" $l "Transport=tls" \
    "TlsServerName=logs.vc.test" "$key" "${ca[@]}"
done
! received counter || fail "a settings case made a connection"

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
