#!/usr/bin/env bash
# The batch run against servers and files that try to bend TLS and TCP delivery, all on
# loopback and made for this run (lib/hostile_server.py, lib/tls.sh). Every case ends in its
# named line within its bound, with nothing delivered where it is refused:
#   - TlsCaFile and TlsClientCert that are no bounded regular file (a FIFO, /dev/zero, a file
#     past its bound) or hold the wrong thing: a settings error at once, no connection made;
#   - server certificates: not yet valid (also pinned), names only in URI or address entries or
#     with a NUL inside, a DNS name that reads as an address, a certificate for clients only, an
#     RSA key of 1024 bits, a SHA-1 signature, a chain whose last certificate is not the
#     server's own (pinned), and address entries matched against a server given as an address
#     (IPv4 and IPv6, no SNI);
#   - servers that need SNI, that offer only TLS 1.0 and 1.1, that refuse our client certificate
#     in TLS 1.2, and a port whose connect is never answered (a full accept queue);
#   - TCP servers that reset, close or stay silent after the report.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${VC_BIN:?}" "${VC_SOURCE_DIR:?}"
source "$here/lib/tls.sh"
source "$here/lib/wait.sh"
source "$here/lib/failures.sh"
PYTHON=/usr/bin/python3
command -v certtool >/dev/null || { echo "certtool (gnutls-bin) is not installed" >&2; exit 77; }

work=$(mktemp -d)
# The servers' process ids, one a line: the groups start theirs in subshells of their own.
cleanup() {
  local pid
  while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$work/servers.pids"
  [ -n "${VC_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

vc_make_certs "$work/certs" >/dev/null
vc_make_hostile_certs "$work/certs"
certs=$work/certs
# Names with a NUL inside, which certtool cannot write (lib/make_cert.py), under a CA of their own.
nul='logs.vc.test\0.evil.test'
"$PYTHON" "$here/lib/make_cert.py" "$certs/nul-ca" self --cn "VC NUL CA" --ca
"$PYTHON" "$here/lib/make_cert.py" "$certs/nul" "$certs/nul-ca" --cn "$nul" --dns "$nul"
"$PYTHON" "$here/lib/make_cert.py" "$certs/nulcn" "$certs/nul-ca" --cn "$nul"
: >"$work/servers.pids"
shown_pin() { vc_shown_pin "$certs/$1.sha256"; }

# serve NAME MODE [OPTIONS]: lib/hostile_server.py MODE; sets port[NAME].
declare -A port
serve() { vc_hostile_serve "$work" "$@" || fail "$1: the server did not start"; }
tls_serve() {
  local name=$1 cert=$2
  shift 2
  serve "$name" tls --chain "$certs/$cert.pem" --key "$certs/$cert.key" "$@"
}

# run CASE PORT EXPECTED SERVER_TEXT KEY=VALUE...: one batch run, at most 15 s; EXPECTED is
# "delivered" or the text after "Error sending to SERVER:PORT: ". Sets `took` (seconds).
run() {
  local name=$1 to=$2 expected=$3 server=$4
  shift 4
  local dir=$work/case-${name//[^A-Za-z0-9]/-}
  mkdir -p "$dir"
  cp "$VC_BIN" "$dir/vitalcaster"
  { echo "[Config]"; echo "SyslogServerIp=$server"; echo "SyslogServerPort=$to"
    printf '%s\n' "$@"; } | sed 's/$/\r/' >"$dir/vitalcaster.ini"
  local start=$SECONDS out code=0
  out=$(timeout 15 "$dir/vitalcaster" run 2>&1 | tr -d '\r') || code=$?
  took=$((SECONDS - start))
  [ "$code" -eq 0 ] || fail "$name: exit code $code after $took s (15 s: killed)"
  local shown=${server#[}
  shown=${shown%]}
  [[ $shown == *:* ]] && shown="[$shown]"
  local want=""
  [ "$expected" = delivered ] || want="Error sending to $shown:$to: $expected"
  [ "$out" = "$want" ] || fail "$name: printed '$out', expected '$want'"
  echo "| $name | ${out:-(nothing: delivered)} |"
}

# received NAME: whether the server NAME took any report bytes.
received() { [ -s "$work/$1.received" ]; }

named=("Transport=tls" "TlsServerName=logs.vc.test")
trusted=("${named[@]}" "TlsCaFile=$certs/ca.pem")

# A listener that counts connections: the settings cases must make none.
serve counter tcp-close
group_files() {
  local fifo=$work/fifo big=$work/big.pem
  mkfifo "$fifo"
  truncate -s $((16 * 1024 * 1024 + 1)) "$big"
  cp "$certs/server.pem" "$work/not-p12.p12"
  printf '# nothing here\n' >"$work/empty.pem"
  (
    cd "$work"
    certtool --to-p12 --load-privkey certs/client.key --load-certificate certs/client.pem \
      --p12-name c --password secret --outder --outfile password.p12 2>/dev/null
    certtool --to-p12 --load-privkey certs/server.key --load-certificate certs/client.pem \
      --p12-name c --empty-password --outder --outfile mismatch.p12 2>/dev/null
    certtool --to-p12 --load-privkey certs/client.key --p12-name c --empty-password --outder \
      --outfile keyonly.p12 2>/dev/null
  )
  local c=${port[counter]} p="settings: TlsClientCert" a="settings: TlsCaFile"
  run "FIFO as TlsCaFile" "$c" "$a $fifo: not a regular file" 127.0.0.1 "${named[@]}" \
    "TlsCaFile=$fifo"
  run "FIFO as TlsClientCert" "$c" "$p $fifo: not a regular file" 127.0.0.1 "${trusted[@]}" \
    "TlsClientCert=$fifo"
  run "/dev/zero as TlsCaFile" "$c" "$a /dev/zero: not a regular file" 127.0.0.1 \
    "${named[@]}" "TlsCaFile=/dev/zero"
  run "/dev/zero as TlsClientCert" "$c" "$p /dev/zero: not a regular file" 127.0.0.1 \
    "${trusted[@]}" "TlsClientCert=/dev/zero"
  run "TlsCaFile past 16 MB" "$c" "$a $big: larger than 16 MB" 127.0.0.1 "${named[@]}" \
    "TlsCaFile=$big"
  run "TlsClientCert past 1 MB" "$c" "$p $big: larger than 1 MB" 127.0.0.1 "${trusted[@]}" \
    "TlsClientCert=$big"
  run "TlsCaFile missing" "$c" "$a $work/none.pem: cannot be read" 127.0.0.1 "${named[@]}" \
    "TlsCaFile=$work/none.pem"
  run "TlsCaFile without a certificate" "$c" "$a $work/empty.pem: no certificate in it" \
    127.0.0.1 "${named[@]}" "TlsCaFile=$work/empty.pem"
  run "TlsClientCert a PEM file" "$c" "$p $work/not-p12.p12: not a PKCS#12 file" 127.0.0.1 \
    "${trusted[@]}" "TlsClientCert=$work/not-p12.p12"
  run "TlsClientCert with a password" "$c" "$p $work/password.p12: protected by a password" \
    127.0.0.1 "${trusted[@]}" "TlsClientCert=$work/password.p12"
  run "TlsClientCert of another key" "$c" \
    "$p $work/mismatch.p12: key and certificate do not belong together" 127.0.0.1 \
    "${trusted[@]}" "TlsClientCert=$work/mismatch.p12"
  run "TlsClientCert without a certificate" "$c" "$p $work/keyonly.p12: no certificate in it" \
    127.0.0.1 "${trusted[@]}" "TlsClientCert=$work/keyonly.p12"
  ! received counter || fail "a settings case made a connection"
}

group_certificates() {
  tls_serve future future
  tls_serve othernames othernames
  tls_serve address address --no-sni
  # IPv6 loopback may be switched off on the machine: then that case is left out, and said.
  local v6=1
  "$PYTHON" -c 'import socket; socket.socket(socket.AF_INET6).bind(("::1", 0))' 2>/dev/null || v6=0
  [ "$v6" -eq 0 ] || tls_serve address6 address --no-sni --bind ::1
  tls_serve addressname address
  tls_serve dnsaddress dnsaddress
  tls_serve cnonly cnonly
  tls_serve nul nul
  tls_serve nulcn nulcn
  tls_serve clientonly clientonly
  tls_serve rsa1024 rsa1024
  tls_serve sha1 sha1
  serve chained tls --chain "$certs/chained-send.pem" --key "$certs/chained.key"
  local l=127.0.0.1
  run "leaf not yet valid" "${port[future]}" "certificate expired ($(shown_pin future))" $l \
    "${trusted[@]}"
  run "leaf not yet valid, pinned" "${port[future]}" "certificate expired ($(shown_pin future))" \
    $l "Transport=tls" "TlsPinSha256=$(cat "$certs/future.sha256")"
  run "the name only as a URI, and as the common name" "${port[othernames]}" \
    "name mismatch: not for logs.vc.test ($(shown_pin othernames))" $l "${trusted[@]}"
  run "address entries, server given as an IPv4 address" "${port[address]}" delivered $l \
    "Transport=tls" "TlsCaFile=$certs/ca.pem"
  if [ "$v6" -eq 1 ]; then
    run "address entries, server given as an IPv6 address" "${port[address6]}" delivered \
      "[::1]" "Transport=tls" "TlsCaFile=$certs/ca.pem"
    received address6 || fail "address6: the delivered report did not arrive"
  else
    echo "no IPv6 loopback here: the IPv6 address case is left out"
  fi
  run "address entries only: the common name does not count" "${port[addressname]}" \
    "name mismatch: not for logs.vc.test ($(shown_pin address))" $l "${trusted[@]}"
  run "address entries, another address" "${port[address]}" \
    "name mismatch: not for 127.0.0.2 ($(shown_pin address))" $l "Transport=tls" \
    "TlsCaFile=$certs/ca.pem" "TlsServerName=127.0.0.2"
  run "a DNS name that reads as the address" "${port[dnsaddress]}" \
    "name mismatch: not for 127.0.0.1 ($(shown_pin dnsaddress))" $l "Transport=tls" \
    "TlsCaFile=$certs/ca.pem"
  run "the common name of a certificate without alternative names" "${port[cnonly]}" delivered \
    $l "${trusted[@]}"
  run "a NUL in the DNS name and the common name" "${port[nul]}" \
    "name mismatch: not for logs.vc.test ($(shown_pin nul))" $l "${named[@]}" \
    "TlsCaFile=$certs/nul-ca.pem"
  run "a NUL in the common name, no alternative name" "${port[nulcn]}" \
    "name mismatch: not for logs.vc.test ($(shown_pin nulcn))" $l "${named[@]}" \
    "TlsCaFile=$certs/nul-ca.pem"
  run "a certificate for clients only" "${port[clientonly]}" \
    "certificate not for servers ($(shown_pin clientonly))" $l "${trusted[@]}"
  run "an RSA key of 1024 bits" "${port[rsa1024]}" \
    "certificate key or signature too weak: a key of 1024 bits ($(shown_pin rsa1024))" $l \
    "${trusted[@]}"
  run "a SHA-1 signature" "${port[sha1]}" \
    "certificate key or signature too weak: a SHA-1 signature ($(shown_pin sha1))" $l \
    "${trusted[@]}"
  run "chain through an intermediate" "${port[chained]}" delivered $l "${named[@]}" \
    "TlsCaFile=$certs/chain-ca.pem"
  run "pin of the last certificate sent, not the server's own" "${port[chained]}" \
    "pin mismatch ($(shown_pin chained))" $l "Transport=tls" \
    "TlsPinSha256=$(cat "$certs/intermediate.sha256")"
  local name
  for name in future othernames dnsaddress nul nulcn clientonly rsa1024 sha1; do
    ! received "$name" || fail "$name: a refused server received the report"
  done
  received address && received chained && received cnonly ||
    fail "a delivered report did not arrive"
}

group_servers() {
  tls_serve sni server --sni logs.vc.test
  tls_serve old server --versions 1.0-1.1
  tls_serve mutual12 server --versions 1.2-1.2 --client-ca "$certs/ca.pem"
  serve blackhole backlog
  local l=127.0.0.1
  run "a server that needs SNI" "${port[sni]}" delivered $l "${trusted[@]}"
  run "a server that offers only TLS 1.0 and 1.1" "${port[old]}" \
    "TLS version or cipher refused" $l "${trusted[@]}"
  run "TLS 1.2, our client certificate refused" "${port[mutual12]}" \
    "client certificate refused" $l "${trusted[@]}" "TlsClientCert=$certs/stranger.p12"
  run "TLS 1.2, a client certificate wanted" "${port[mutual12]}" "client certificate refused" \
    $l "${trusted[@]}"
  run "TLS 1.2, our client certificate taken" "${port[mutual12]}" delivered $l "${trusted[@]}" \
    "TlsClientCert=$certs/client.p12"
  run "a connect that is never answered" "${port[blackhole]}" "no answer in time" $l \
    "${trusted[@]}"
  [ "$took" -le 10 ] || fail "the unanswered connect took $took s, the limit is 5 s"
  received sni && received mutual12 || fail "a delivered report did not arrive"
  ! received old || fail "the TLS 1.0 server received the report"
}

group_tcp() {
  serve reset tcp-reset
  serve close tcp-close
  serve silent tcp-silent
  run "TCP server that resets after the report" "${port[reset]}" \
    "connection lost: reset by the server" 127.0.0.1 "Transport=tcp"
  run "TCP server that closes after the report" "${port[close]}" delivered 127.0.0.1 \
    "Transport=tcp"
  run "TCP server that stays silent" "${port[silent]}" delivered 127.0.0.1 "Transport=tcp"
  [ "$took" -le 4 ] || fail "the silent TCP server held the run for $took s"
  received reset && received close && received silent || fail "a TCP report did not arrive"
}

run_groups "$work" files certificates servers tcp
echo "| case | batch line |"
echo "|---|---|"
cat "$work"/group-*.out | grep '^|' || true
finish "tls_hostile: $(cat "$work"/group-*.out | grep -c '^|') cases, each with its named line"
