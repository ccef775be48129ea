#!/usr/bin/env bash
# The shipped alert rules in a real Prometheus server (Debian's prometheus, on a loopback port,
# with a configuration and storage of the test's own and a 1 s scrape and evaluation): it
# scrapes prometheus-node-exporter's textfile collector over the file that
# `vitalcaster-watch metrics` rewrites every second, while two hosts report into the receiver
# folder. Then one stops: VitalcasterHostSilent fires for it, and never for the one that kept
# sending.
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_BUILD_DIR:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/wait.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/prometheus.sh"
PYTHON=/usr/bin/python3
watch=$VC_BUILD_DIR/vitalcaster-watch
for program in /usr/bin/prometheus /usr/bin/prometheus-node-exporter; do
  [ -x "$program" ] || { echo "$program is not installed (tools/install-deps)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/log" "$work/textfile" "$work/sending"
free_port() { "$PYTHON" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
exporter_port=$(free_port)

# The fleet: each host in $work/sending reports every second, as the receiver files it; the
# metrics are rewritten after each round (--silent-after 3s: silence shows within seconds).
touch "$work/sending/pc-alive" "$work/sending/pc-stopped"
feed() {
  while :; do
    now=$(date -u +%Y-%m-%dT%H:%M:%S.%3NZ)
    for path in "$work"/sending/*; do
      [ -e "$path" ] || continue
      host=${path##*/}
      printf '{"time":"%s","received":"%s","form":"rfc5424","host":"%s","severity":"info","sd":"-","msg":"Host is alive","report":{"cpuLoad":"12.35%%","drv_C":"45.00%%"}}\n' \
        "$now" "$now" "$host" >>"$work/log/$host.log"
    done
    "$watch" metrics --dir "$work/log" --silent-after 3s --out "$work/textfile/vitalcaster.prom" ||
      echo "metrics exited with $?" >&2
    sleep 1
  done
}
feed 2>"$work/feed.log" &
pids+=($!)

/usr/bin/prometheus-node-exporter --collector.disable-defaults --collector.textfile \
  --collector.textfile.directory="$work/textfile" --web.listen-address="127.0.0.1:$exporter_port" \
  >"$work/node_exporter.log" 2>&1 &
pids+=($!)
vc_start_prometheus "$work" node "'127.0.0.1:$exporter_port'"
pids+=("$VC_PROMETHEUS_PID")
# query PROMQL: the result's "host" and "state" labels and values, "host/state=value" a line.
query() { vc_prometheus_query "$1" state; }
both_ok() {
  [ "$(query 'vitalcaster_host_state{state="ok"}' 2>/dev/null)" = $'pc-alive/ok=1\npc-stopped/ok=1' ]
}
firing_for_stopped() {
  vc_silent_alerts 2>/dev/null | grep -qx 'pc-stopped firing'
}

wait_for 30 both_ok ||
  { fail "Prometheus never saw both hosts OK: $(query 'vitalcaster_host_state' 2>&1 | head -20)"; finish ""; }
# The rules were evaluated over both hosts OK: nothing silent yet.
wait_for 10 test "$(query 'count(ALERTS) or vector(0)' 2>/dev/null)" = "=0" ||
  fail "alerts while both hosts report: $(vc_silent_alerts 2>&1)"
[ -z "$(vc_silent_alerts)" ] || fail "silent alerts while both report: $(vc_silent_alerts)"
echo "both hosts OK in Prometheus; no alert"

rm "$work/sending/pc-stopped"
stopped_at=$(date +%s)
wait_for 30 firing_for_stopped ||
  fail "VitalcasterHostSilent did not fire for pc-stopped: $(vc_silent_alerts 2>&1)"
echo "after $(($(date +%s) - stopped_at)) s: $(vc_silent_alerts | tr '\n' ';')"
echo "states: $(query 'vitalcaster_host_state == 1' | tr '\n' ' ')"
alerts=$(vc_silent_alerts)
[ "$alerts" = "pc-stopped firing" ] || fail "the silent alerts are not pc-stopped's alone: $alerts"
[ "$(query 'vitalcaster_host_state{state="ok"}')" = $'pc-alive/ok=1\npc-stopped/ok=0' ] ||
  fail "pc-alive is not OK in Prometheus: $(query 'vitalcaster_host_state == 1')"
grep -q "metrics exited" "$work/feed.log" && fail "the metrics command failed: $(cat "$work/feed.log")"
finish "Prometheus fired VitalcasterHostSilent for the host that stopped, not for the one that kept sending"
