#!/usr/bin/env bash
# The shipped vitalcaster-certs end to end, as an administrator follows the README: the fleet's
# CA, the server's certificate for a name and two addresses, client certificates for this host
# and one other; then reports over mutual TLS from the real batch run into rsyslog's and
# syslog-ng's shipped TLS receivers with exactly those files, the server given by its address
# (its IP name: no TlsServerName), syslog-ng filing the client certificate's name. Also what the script refuses, leaving what
# exists as it was.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${VC_BIN:?}" "${VC_SOURCE_DIR:?}"
source "$here/lib/receivers.sh"
source "$here/lib/tls.sh"
source "$here/lib/failures.sh"
command -v openssl >/dev/null || { echo "skipped: openssl is not installed" >&2; exit 77; }

work=$(mktemp -d)
trap 'vc_stop_receivers; rm -rf "$work"' EXIT
tool=$VC_SOURCE_DIR/packaging/watch/vitalcaster-certs
host=$(hostname -s)
fleet=$work/fleet
mkdir "$fleet"
"$tool" --dir "$fleet" ca
"$tool" --dir "$fleet" server logs.vc.test 127.0.0.1 ::1
"$tool" --dir "$fleet" client "$host" other-host

# What it made, as openssl reads it.
for entry in ca.pem:644 ca.key:600 server.pem:644 server.key:600 "$host.p12:600" "$host.pem:644"; do
  [ "$(stat -c %a "$fleet/${entry%:*}")" = "${entry##*:}" ] ||
    fail "${entry%:*} is mode $(stat -c %a "$fleet/${entry%:*}"), not ${entry##*:}"
done
[ ! -e "$fleet/$host.key" ] || fail "a client key is left beside its .p12"
openssl verify -CAfile "$fleet/ca.pem" -purpose sslserver "$fleet/server.pem" >/dev/null ||
  fail "the server certificate is no TLS server's of the CA"
openssl verify -CAfile "$fleet/ca.pem" -purpose sslclient "$fleet/$host.pem" >/dev/null ||
  fail "the client certificate is no TLS client's of the CA"
names=$(openssl x509 -in "$fleet/server.pem" -noout -ext subjectAltName | tail -n 1 | tr -d ' ')
[ "$names" = "DNS:logs.vc.test,IPAddress:127.0.0.1,IPAddress:0:0:0:0:0:0:0:1" ] ||
  fail "the server's names: $names"
subject=$(openssl pkcs12 -in "$fleet/$host.p12" -passin pass: -nokeys 2>/dev/null |
  openssl x509 -noout -subject -nameopt RFC2253)
[ "$subject" = "subject=CN=$host" ] || fail "$host.p12 holds $subject"
openssl pkcs12 -in "$fleet/$host.p12" -passin pass: -nocerts -nodes 2>/dev/null |
  grep -q 'BEGIN PRIVATE KEY' || fail "$host.p12 holds no key under the empty password"

# Refusals: each exits 1 with a reason and replaces nothing.
before=$(sha256sum "$fleet"/* | sort)
while IFS='|' read -r name args; do
  read -ra argv <<<"$args"
  if out=$("$tool" --dir "$fleet" "${argv[@]}" 2>&1); then
    fail "$name: accepted"
  elif ! grep -q '^vitalcaster-certs: ' <<<"$out"; then
    fail "$name: no reason given: $out"
  fi
done <<'CASES'
a second CA|ca
a second server certificate|server logs.vc.test
a client that exists|client other-host
a host name that is a path|client ../escape
a name that is an option|server -n
a validity that is no number|--days 1y client new-host
CASES
[ "$(sha256sum "$fleet"/* | sort)" = "$before" ] || fail "a refusal changed the folder"
out=$("$tool" --dir "$work" client pc09 2>&1) && fail "a client without a CA was made"
grep -q "no CA in $work" <<<"$out" || fail "without a CA: $out"

# Reports over mutual TLS with the made files: rsyslog permits this host's name only.
rs_tls=$(vc_free_tcp_port)
rs_udp=$(rsyslog_free_port)
vc_start_rsyslog_tls "$work/rs" "$rs_udp" "$rs_tls" "$fleet" server "$host"
read -ra syslog_ng <<<"$(vc_syslog_ng_command)"
ng_tls=""
if [ ${#syslog_ng[@]} -gt 0 ]; then
  ng_tls=$(vc_free_tcp_port)
  vc_start_syslog_ng_tls "$work/ng" "$(rsyslog_free_port)" "$ng_tls" "$fleet" server \
    "${syslog_ng[@]}"
else
  fail "syslog-ng is not installed and tools/syslog-ng-local could not unpack it"
fi

# report NAME PORT CLIENT: one batch run to 127.0.0.1:PORT with CLIENT's .p12; prints its line.
report() {
  local dir=$work/run-$1
  mkdir -p "$dir"
  cp "$VC_BIN" "$dir/vitalcaster"
  vc_write_settings "$dir/vitalcaster.ini" "SyslogServerPort=$2" "Transport=tls" \
    "TlsCaFile=$fleet/ca.pem" "TlsClientCert=$fleet/$3.p12"
  "$dir/vitalcaster" run 2>&1 | tr -d '\r'
}
out=$(report rsyslog "$rs_tls" "$host")
[ -z "$out" ] || fail "into rsyslog: $out"
vc_wait_reports "$work/rs/log" 1 10 || fail "rsyslog filed no report"
out=$(report rsyslog-other "$rs_tls" other-host)
grep -q "^Error sending to 127.0.0.1:$rs_tls: client certificate refused" <<<"$out" ||
  fail "another host's certificate, not permitted: '$out'"
if [ -n "$ng_tls" ]; then
  out=$(report syslog-ng "$ng_tls" "$host")
  [ -z "$out" ] || fail "into syslog-ng: $out"
  vc_wait_reports "$work/ng/log" 1 10 || fail "syslog-ng filed no report"
  grep -q "\"tls_cn\":\"$host\"" "$work/ng/log/$host.log" ||
    fail "syslog-ng filed no tls_cn $host: $(cat "$work/ng/log/$host.log" 2>/dev/null)"
  # The TLS destination made that file: for the group adm, as the UDP one makes its files.
  [ "$(stat -c '%U:%G %a' "$work/ng/log/$host.log")" = "root:adm 640" ] ||
    fail "syslog-ng's TLS file is $(stat -c '%U:%G %a' "$work/ng/log/$host.log"), not root:adm 640"
fi
finish "vitalcaster-certs: CA, server (logs.vc.test, 127.0.0.1, ::1) and client certificates; reports over mutual TLS into rsyslog and syslog-ng with them; refusals replace nothing"
