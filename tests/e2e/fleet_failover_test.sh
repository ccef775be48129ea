#!/usr/bin/env bash
# The fleet across two receivers: the shipped rsyslog TLS receiver twice, a primary (127.0.0.1)
# and its failover (127.0.0.2), each with its own folder, its own `vitalcaster-watch metrics`
# rewritten every second and its own node_exporter; a real Prometheus server (1 s scrape and
# evaluation) scrapes both with the shipped rules. A host reports every second over TLS with
# FailoverServers while the primary is stopped and started again; another host reported once
# and stopped. It must show:
#   - every report is filed by one receiver or the other (the batch line says which);
#   - `vitalcaster-watch status` over both folders has the host OK throughout, while each
#     receiver's metrics alone have it SILENT in turn;
#   - VitalcasterHostSilent never fires for it, and fires for the host that stopped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${VC_BIN:?}" "${VC_SOURCE_DIR:?}" "${VC_BUILD_DIR:?}"
source "$here/lib/receivers.sh"
source "$here/lib/tls.sh"
source "$here/lib/failures.sh"
source "$here/lib/wine.sh"
source "$here/lib/prometheus.sh"
watch=$VC_BUILD_DIR/vitalcaster-watch
for program in /usr/bin/prometheus /usr/bin/prometheus-node-exporter /usr/bin/certtool; do
  [ -x "$program" ] || { echo "skipped: $program is not installed (tools/install-deps)" >&2; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  vc_stop_receivers
  vc_wine_stop
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "${VC_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

host=$(hostname -s)
certs=$work/certs
VC_CLIENT_CN=$host vc_make_certs "$certs"

declare -A tls tcp udp logs
for receiver in primary failover; do
  tls[$receiver]=$(vc_free_tcp_port)
  tcp[$receiver]=$(vc_free_tcp_port)
  udp[$receiver]=$(rsyslog_free_port)
  logs[$receiver]=$work/$receiver/log
done
start_receiver() {
  vc_start_rsyslog_tls "$work/$1" "${udp[$1]}" "${tls[$1]}" "$certs" server "$host" "${tcp[$1]}"
}
start_receiver primary
primary_pid=${VC_RECEIVER_PIDS[-1]}
start_receiver failover

# Each receiver's metrics, rewritten every second (--silent-after 4s: silence shows within
# seconds), behind a node_exporter of its own.
free_port() { vc_free_tcp_port; }
targets=""
for receiver in primary failover; do
  mkdir -p "$work/$receiver/textfile"
  (
    while :; do
      "$watch" metrics --dir "${logs[$receiver]}" --silent-after 4s \
        --out "$work/$receiver/textfile/vitalcaster.prom" || echo "metrics exited with $?" >&2
      sleep 1
    done
  ) 2>>"$work/metrics.log" &
  pids+=($!)
  port=$(free_port)
  /usr/bin/prometheus-node-exporter --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory="$work/$receiver/textfile" \
    --web.listen-address="127.0.0.1:$port" >"$work/$receiver/node_exporter.log" 2>&1 &
  pids+=($!)
  targets+="'127.0.0.1:$port', "
done
vc_start_prometheus "$work" receivers "${targets%, }"
pids+=("$VC_PROMETHEUS_PID")

# query PROMQL: "host=value" lines, sorted.
query() { vc_prometheus_query "$1"; }

# The host that stops: one report into the primary, then nothing.
vc_send_udp "${udp[primary]}" "<166>1 $(date -u +%Y-%m-%dT%H:%M:%S.000Z) pc-stopped vitalcaster - - - Host is alive"

# The host that keeps reporting, over TLS, to the primary and else to the failover.
mkdir -p "$work/agent"
cp "$VC_BIN" "$work/agent/vitalcaster"
vc_write_settings "$work/agent/vitalcaster.ini" "SyslogServerPort=${tls[primary]}" \
  "FailoverServers=127.0.0.2:${tls[failover]}" "Transport=tls" "TlsCaFile=$certs/ca.pem" \
  "TlsServerName=logs.vc.test" "TlsClientCert=$certs/client.p12"
to_failover="Sent to failover server 127.0.0.2:${tls[failover]} (127.0.0.1:${tls[primary]}: connection refused [111])"
declare -A sent=([primary]=0 [failover]=0)
alive_seen=0
# report N PHASE: N reports a second apart; each must go where the primary's state says, and the
# fleet over both folders must have the host OK; the alert must not fire for it.
report() {
  local count=$1 phase=$2 i out receiver
  for ((i = 0; i < count; i++)); do
    out=$("$work/agent/vitalcaster" run 2>&1 | tr -d '\r')
    case $out in
      "") receiver=primary ;;
      "$to_failover") receiver=failover ;;
      *) fail "$phase: printed '$out'"; receiver= ;;
    esac
    [ -z "$receiver" ] || sent[$receiver]=$((sent[$receiver] + 1))
    [ "$receiver" = "$3" ] || fail "$phase: report $i went to '$receiver', expected $3"
    status=$("$watch" status --color never --silent-after 4s --dir "${logs[primary]}" \
      --dir "${logs[failover]}" 2>&1 || true)
    grep -Eq "^ *$host +OK " <<<"$status" || [ "$phase" = start ] ||
      fail "$phase: $host is not OK over both folders: $(grep "$host" <<<"$status")"
    if vc_silent_alerts 2>/dev/null | grep -q "^$host "; then
      fail "$phase: VitalcasterHostSilent for $host: $(vc_silent_alerts)"
    fi
    [ "$(query "vitalcaster_host_state{host=\"$host\",state=\"ok\"} == 1" 2>/dev/null | wc -l)" -ge 1 ] &&
      alive_seen=1
    sleep 1
  done
}
silent_in_one() {
  [ "$(query "vitalcaster_host_state{host=\"$host\",state=\"silent\"}" | sort | tr '\n' ' ')" = "$host=0 $host=1 " ]
}

report 5 start primary
kill "$primary_pid" && wait "$primary_pid" 2>/dev/null || true
report 8 "primary stopped" failover
# By now the primary's own metrics have the host SILENT, the failover's OK.
silent_in_one || fail "the primary's metrics do not have $host SILENT beside the failover's OK: $(query "vitalcaster_host_state{host=\"$host\",state=\"silent\"}")"
echo "primary stopped: its metrics have $host SILENT, the failover's OK; no alert for $host"
start_receiver primary
primary_pid=${VC_RECEIVER_PIDS[-1]}
report 8 "primary back" primary
silent_in_one || fail "the failover's metrics do not have $host SILENT beside the primary's OK"
echo "primary back: the failover's metrics have $host SILENT, the primary's OK; no alert for $host"
[ "$alive_seen" = 1 ] || fail "Prometheus never had $host OK"

# The host that stopped is silent by now; the one that kept reporting never was.
firing_for_stopped() { vc_silent_alerts 2>/dev/null | grep -qx 'pc-stopped firing'; }
wait_for 10 firing_for_stopped || fail "VitalcasterHostSilent did not fire for pc-stopped: $(vc_silent_alerts 2>&1)"
alerts=$(vc_silent_alerts)
! grep -q "^$host " <<<"$alerts" || fail "VitalcasterHostSilent for $host: $alerts"

# Every report filed, by the receiver the batch line named.
for receiver in primary failover; do
  count=$(cat "${logs[$receiver]}/$host.log" 2>/dev/null | wc -l)
  [ "$count" -eq "${sent[$receiver]}" ] ||
    fail "$receiver filed $count reports of $host, the batch lines sent it ${sent[$receiver]}"
done

# The Windows build under Wine fails over the same way, over TCP and over TLS (both receivers
# take plain TCP on 127.0.0.1 as well): a report of each while the primary runs, while it is
# stopped, and once it is back; each filed by the receiver its batch line names, nowhere else.
wine_rows=()
if vc_windows_build; then
  vc_wine_prefix "$work"
  VC_CLIENT_CN=$host vc_make_rsa_clients "$certs"
  for transport in tcp tls; do
    mkdir -p "$work/wine-$transport"
    cp "$win_exe" "$work/wine-$transport/vitalcaster.exe"
  done
  vc_write_settings "$work/wine-tcp/vitalcaster.ini" "SyslogServerPort=${tcp[primary]}" \
    "FailoverServers=127.0.0.1:${tcp[failover]}" "Transport=tcp"
  vc_write_settings "$work/wine-tls/vitalcaster.ini" "SyslogServerPort=${tls[primary]}" \
    "FailoverServers=127.0.0.1:${tls[failover]}" "Transport=tls" "TlsCaFile=$certs/ca.pem" \
    "TlsServerName=logs.vc.test" "TlsClientCert=$certs/client-rsa.p12"
  alive() { vc_count_filed "${logs[$1]}" '"Host is alive"'; }
  filed_as() { [ "$(alive primary)" -eq "$1" ] && [ "$(alive failover)" -eq "$2" ]; }
  # wine_report PHASE RECEIVER: one report of each transport, which RECEIVER must file.
  wine_report() {
    local phase=$1 receiver=$2 transport out expected primary_before failover_before
    for transport in tcp tls; do
      declare -n ports=$transport
      expected="Sent to failover server 127.0.0.1:${ports[failover]} (127.0.0.1:${ports[primary]}: connection refused [10061])"
      [ "$receiver" = primary ] && expected=""
      primary_before=$(alive primary) failover_before=$(alive failover)
      out=$("$VC_SOURCE_DIR/tools/wine-run" "$work/wine-$transport/vitalcaster.exe" run 2>/dev/null |
        tr -d '\r') || fail "wine $transport, $phase: exit code $?"
      [ "$out" = "$expected" ] || fail "wine $transport, $phase: printed '$out', expected '$expected'"
      if [ "$receiver" = primary ]; then
        wait_for 10 filed_as $((primary_before + 1)) "$failover_before" ||
          fail "wine $transport, $phase: filed $(alive primary) - $primary_before by the primary, $(alive failover) - $failover_before by the failover; expected 1 and 0"
      else
        wait_for 10 filed_as "$primary_before" $((failover_before + 1)) ||
          fail "wine $transport, $phase: filed $(alive primary) - $primary_before by the primary, $(alive failover) - $failover_before by the failover; expected 0 and 1"
      fi
      wine_rows+=("| wine $transport | $phase | $receiver | ${out:-(nothing printed)} |")
      unset -n ports
    done
  }
  wine_report "primary up" primary
  kill "$primary_pid" && wait "$primary_pid" 2>/dev/null || true
  wine_report "primary stopped" failover
  start_receiver primary
  wine_report "primary back" primary
  wine_status=$("$watch" status --color never --silent-after 4s --dir "${logs[primary]}" \
    --dir "${logs[failover]}" 2>&1 || true)
  # Wine reports its computer name in upper case.
  grep -Eq "^ *${host^^} +OK " <<<"$wine_status" ||
    fail "the Windows build's host is not OK over both folders: $wine_status"
else
  echo "no Windows build at $win_exe, or no Wine: the Linux build alone" >&2
fi

! grep -q "metrics exited" "$work/metrics.log" || fail "the metrics command failed: $(cat "$work/metrics.log")"
echo "reports: ${sent[primary]} filed by the primary, ${sent[failover]} by the failover"
echo "status over both folders at the end:"
"$watch" status --color never --silent-after 4s --dir "${logs[primary]}" --dir "${logs[failover]}" || true
echo "alerts: $alerts"
[ "${#wine_rows[@]}" -eq 0 ] ||
  printf '%s\n' "| build | phase | filed by | batch line |" "| --- | --- | --- | --- |" "${wine_rows[@]}"
finish "fleet across receivers: every report filed, $host OK over both, VitalcasterHostSilent for pc-stopped and never for $host"
