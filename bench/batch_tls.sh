#!/usr/bin/env bash
# One batch report over UDP, TCP and TLS, beside gnutls-cli sending the same report over TLS, and
# over TCP and TLS to a failover server after the first refused: peak memory, CPU time
# (user+sys) and wall time, each a median over the rounds.
#   bench/batch_tls.sh [ROUNDS]    (default 10; needs build/vitalcaster, rsyslog-gnutls,
#                                   gnutls-bin, hyperfine; openssl for the cheap client key)
#
# A private rsyslog on loopback takes all of them: the shipped UDP configuration with a plain
# TCP input and the shipped TLS input (mutual TLS) beside it, with certificates made for the run
# (tests/e2e/lib/tls.sh). Every report is "Host is alive" only, so the runs differ in their
# transport alone. The TLS runs present a client certificate, as mutual TLS asks: one from a
# PKCS#12 file of openssl's (2,048 key derivation rounds), one from certtool's (600,000), whose
# difference is the price of reading the key. gnutls-cli takes the same certificate and key as
# PEM files and verifies the server by CA and name, as the program does. Beside them, the floors
# in C (bench/udp_send.c, bench/tls_send.c) and, with VC_BASELINE_DIR naming a folder with
# another build's vitalcaster, its UDP and TLS runs ("[before]") in the same rounds.
# Every round runs every command, in an order that turns from round to round: hyperfine (-N, one
# warm-up, 3 runs) for the CPU and wall times, /usr/bin/time for the peak resident set (2 runs).
set -euo pipefail
cd "$(dirname "$0")/.."
export VC_SOURCE_DIR=$PWD
source tests/e2e/lib/receivers.sh
source tests/e2e/lib/tls.sh
rounds=${1:-10}
build=${VC_BUILD_DIR:-build}

work=$(mktemp -d)
trap 'vc_stop_receivers; rm -rf "$work"' EXIT
host=$(hostname -s)
VC_CLIENT_CN=$host vc_make_certs "$work/certs" >/dev/null
certs=$work/certs
openssl pkcs12 -export -passout pass: -in "$certs/client.pem" -inkey "$certs/client.key" \
  -name client -out "$certs/client-openssl.p12"
certtool --to-p12 --load-privkey "$certs/client.key" --load-certificate "$certs/client.pem" \
  --p12-name client --empty-password --outder --outfile "$certs/client-certtool.p12" 2>/dev/null

free_tcp_port() {
  "$PYTHON" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
udp=$(rsyslog_free_port)
tcp=$(free_tcp_port)
tls=$(free_tcp_port)
mkdir -p "$work/rs"
sed -e "s/port=\"6514\"/port=\"$tls\"/" -e "s#\"\\*\\.example\\.com\"#\"$host\"#" \
  -e "s#/etc/rsyslog.d/vitalcaster-tls/server#$certs/server#" \
  -e "s#/etc/rsyslog.d/vitalcaster-tls/ca.pem#$certs/ca.pem#" \
  packaging/receivers/rsyslog-vitalcaster-tls.conf >"$work/rs/extra.conf"
printf 'input(type="imtcp" port="%s" address="127.0.0.1" ruleset="vitalcaster")\n' "$tcp" \
  >>"$work/rs/extra.conf"
VC_RSYSLOG_EXTRA="$work/rs/extra.conf" vc_start_rsyslog "$work/rs" "$udp"
vc_wait_listening "$tls"

# prepare NAME KEY=VALUE...: the program ($program) in a folder of its own with these settings.
program=$build/vitalcaster
prepare() {
  local name=$1
  shift
  mkdir -p "$work/$name"
  cp "$program" "$work/$name/vitalcaster"
  printf '%s\r\n' "[Config]" "SyslogServerIp=127.0.0.1" "$@" >"$work/$name/vitalcaster.ini"
}
trust=("TlsCaFile=$certs/ca.pem" "TlsServerName=logs.vc.test")
prepare udp "SyslogServerPort=$udp"
prepare tcp "SyslogServerPort=$tcp" "Transport=tcp"
prepare tls "SyslogServerPort=$tls" "Transport=tls" "${trust[@]}" \
  "TlsClientCert=$certs/client-openssl.p12"
prepare tls-certtool "SyslogServerPort=$tls" "Transport=tls" "${trust[@]}" \
  "TlsClientCert=$certs/client-certtool.p12"
# The first server refuses (nothing listens on its port), the failover server takes the report.
closed=$(free_tcp_port)
prepare tcp-failover "SyslogServerPort=$closed" "FailoverServers=127.0.0.1:$tcp" "Transport=tcp"
prepare tls-failover "SyslogServerPort=$closed" "FailoverServers=127.0.0.1:$tls" "Transport=tls" \
  "${trust[@]}" "TlsClientCert=$certs/client-openssl.p12"
if [ -n "${VC_BASELINE_DIR:-}" ]; then
  program=$VC_BASELINE_DIR/vitalcaster
  prepare udp-before "SyslogServerPort=$udp"
  prepare tls-before "SyslogServerPort=$tls" "Transport=tls" "${trust[@]}" \
    "TlsClientCert=$certs/client-openssl.p12"
fi

# The same report, framed as the program frames it over TLS, for gnutls-cli's standard input.
line="<166>1 $(date -u +%Y-%m-%dT%H:%M:%S.000Z) $host vitalcaster - - - Host is alive"
printf '%s %s' "${#line}" "$line" >"$work/report.txt"
cat >"$work/gnutls-cli.sh" <<SH
exec gnutls-cli --x509cafile "$certs/ca.pem" --x509certfile "$certs/client.pem" \
  --x509keyfile "$certs/client.key" --sni-hostname logs.vc.test \
  --verify-hostname logs.vc.test -p $tls 127.0.0.1 <"$work/report.txt"
SH

# The floors: C programs that send the same report and do nothing else (bench/udp_send.c, one
# datagram; bench/tls_send.c, the same handshake and send with GnuTLS linked in).
printf '%s' "$line" >"$work/datagram.txt"
cc -O2 -o "$work/udp_send" bench/udp_send.c
cc -O2 -o "$work/tls_send" bench/tls_send.c $(pkg-config --cflags --libs gnutls)

# Rows: label|command. A row's "/ floor" is its ratio to the floor of its transport.
rows=(
  "vitalcaster run, UDP|$work/udp/vitalcaster run"
  "vitalcaster run, TCP|$work/tcp/vitalcaster run"
  "vitalcaster run, TLS (mutual, openssl's PKCS#12)|$work/tls/vitalcaster run"
  "vitalcaster run, TLS (mutual, certtool's PKCS#12)|$work/tls-certtool/vitalcaster run"
  "vitalcaster run, TCP, first server refused, the failover takes it|$work/tcp-failover/vitalcaster run"
  "vitalcaster run, TLS (openssl's PKCS#12), first server refused, the failover takes it|$work/tls-failover/vitalcaster run"
  "gnutls-cli, the same report over TLS (mutual, PEM key)|sh $work/gnutls-cli.sh"
  "UDP floor: C, one datagram|$work/udp_send $udp $work/datagram.txt"
  "TLS floor: C with GnuTLS, the same handshake and send (PEM key)|$work/tls_send $certs/ca.pem $certs/client.pem $certs/client.key logs.vc.test $tls $work/report.txt"
)
if [ -n "${VC_BASELINE_DIR:-}" ]; then
  rows+=("vitalcaster run, UDP [before]|$work/udp-before/vitalcaster run"
    "vitalcaster run, TLS (mutual, openssl's PKCS#12) [before]|$work/tls-before/vitalcaster run")
fi
for round in $(seq 1 "$rounds"); do
  order=()
  for i in "${!rows[@]}"; do order+=($(((i + round) % ${#rows[@]}))); done
  for i in "${order[@]}"; do
    command=${rows[$i]#*|}
    # shellcheck disable=SC2086
    hyperfine -N --warmup 1 --runs 3 --export-json "$work/cpu.$round.$i.json" "$command" \
      >/dev/null 2>&1
    for run in 1 2; do
      # shellcheck disable=SC2086
      /usr/bin/time -f '%M' -a -o "$work/rss.$i" $command >/dev/null 2>&1
    done
  done
done
reports=$(vc_report_count "$work/rs/log")

echo "One report per transport: medians of $rounds rounds on $(nproc) cores ($(date -u +%Y-%m-%d)," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)); MB = 2^20 bytes; $reports reports filed"
echo
"$PYTHON" - "$work" "$rounds" "${rows[@]}" <<'PY'
import json, statistics, sys
work, rounds, rows = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def cpu(i, r):
    result = json.load(open(f"{work}/cpu.{r}.{i}.json"))["results"][0]
    return (result["user"] + result["system"]) * 1000, result["median"] * 1000
labels = [row.split("|", 1)[0] for row in rows]
udp_floor = next(i for i, l in enumerate(labels) if l.startswith("UDP floor"))
tls_floor = next(i for i, l in enumerate(labels) if l.startswith("TLS floor"))
print("| command | peak MB | CPU ms | CPU / UDP run | / floor | wall ms |")
print("|---------|--------:|-------:|--------------:|--------:|--------:|")
for i, label in enumerate(labels):
    floor = tls_floor if "TLS" in label else udp_floor
    peak = statistics.median(int(l) for l in open(f"{work}/rss.{i}") if l.strip()) / 1024
    runs = [cpu(i, r) for r in range(1, rounds + 1)]
    ms = statistics.median(c for c, _ in runs)
    wall = statistics.median(w for _, w in runs)
    ratio = statistics.median(cpu(i, r)[0] / cpu(0, r)[0] for r in range(1, rounds + 1))
    to_floor = statistics.median(cpu(i, r)[0] / cpu(floor, r)[0] for r in range(1, rounds + 1))
    print(f"| {label} | {peak:.2f} | {ms:.2f} | {ratio:.1f} | {to_floor:.2f} | {wall:.1f} |")
PY
