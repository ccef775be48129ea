#!/usr/bin/env bash
# Watched services against a real systemd: booted as PID 1 of namespaces of the test's own (its
# own /run, /tmp, /etc/systemd/system, network and hostname) into a target that starts nothing
# else. A unit of the test's own is started and stopped there, and the batch run, started inside
# the namespaces, reports it running, then stopped, a unit that does not exist as missing, and,
# while the manager is frozen, every service as unknown within its limit, the report still sent.
# The reports, in both forms, then go to rsyslog and syslog-ng with the shipped configurations
# (on this machine's loopback), and vitalcaster-watch names the stopped service in every sink.
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_BIN:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/wait.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/receivers.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/systemd_boot.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: booting systemd in namespaces needs root" >&2
  exit 77
fi
[ -x /lib/systemd/systemd ] || { echo "skipped: systemd is not installed" >&2; exit 77; }

work=$(mktemp -d)
unshare_pid=""
systemd_pid=""
cleanup() {
  set +e
  [ -z "$systemd_pid" ] || kill -CONT "$systemd_pid" 2>/dev/null
  [ -z "$systemd_pid" ] || kill -9 "$systemd_pid" 2>/dev/null  # ends its whole PID namespace
  [ -z "$unshare_pid" ] || wait "$unshare_pid" 2>/dev/null
  vc_stop_receivers
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

cat >"$work/setup.sh" <<'SETUP'
ip link set lo up
printf '[Unit]\nDescription=Vitalcaster services test\n' >/etc/systemd/system/vc-test.target
printf '[Unit]\nDefaultDependencies=no\n[Service]\nExecStart=/bin/sleep 600\n' \
  >/etc/systemd/system/vc-watched.service
SETUP
if ! vc_boot_systemd "$work/setup.sh" "$work" "$work/systemd.log"; then
  echo "skipped: systemd does not boot in namespaces here: $(tail -n 5 "$work/systemd.log")" >&2
  exit 77
fi

# The agent and a one-datagram receiver on the namespaces' own loopback.
cp "$VC_BIN" "$work/vitalcaster"
port=5514
# settings BSDFORMAT: the settings file of the copy in the work folder.
settings() {
  printf '[Config]\r\nSyslogServerIp=127.0.0.1\r\nSyslogServerPort=%s\r\nBsdFormat=%s\r\nSendMemPct=1\r\nWatchServices=vc-watched, vc-nosuch, vc-watched.service\r\n' \
    "$port" "$1" >"$work/vitalcaster.ini"
}
settings 0
datagrams=()
# report: one batch run; prints the datagram it sent, then the run's seconds.
report() {
  in_ns "${PYTHON:-python3}" - "$port" "$work/vitalcaster" <<'PY'
import socket, subprocess, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.settimeout(20)
start = time.monotonic()
run = subprocess.run([sys.argv[2], "run"], capture_output=True, timeout=30)
took = time.monotonic() - start
try:
    print(s.recv(4096).decode())
except socket.timeout:
    print("no datagram")
print(f"{took:.1f}")
PY
}
elements() { sed -n 1p <<<"$1" | grep -o '\[svcstats[^]]*\]' || true; }

in_ns systemctl start vc-watched.service
out=$(report)
echo "== vc-watched started: $(elements "$out")"
[ "$(elements "$out")" = '[svcstats$123456 svc="vc-watched:running" svc="vc-nosuch:missing" svc="vc-watched.service:running"]' ] ||
  fail "running unit: $out"
datagrams+=("$(sed -n 1p <<<"$out")")
grep -q '\[memstats\$123456 memUsed="[0-9]*\.[0-9][0-9]%"' <<<"$out" || fail "no memory element: $out"

in_ns systemctl stop vc-watched.service
out=$(report)
echo "== vc-watched stopped: $(elements "$out")"
[ "$(elements "$out")" = '[svcstats$123456 svc="vc-watched:stopped" svc="vc-nosuch:missing" svc="vc-watched.service:stopped"]' ] ||
  fail "stopped unit: $out"
datagrams+=("$(sed -n 1p <<<"$out")")
settings 1
out=$(report)
echo "== BSD form: $(sed -n 1p <<<"$out")"
grep -q '"svc_vc-watched":"stopped","svc_vc-nosuch":"missing","svc_vc-watched.service":"stopped"}$' <<<"$out" ||
  fail "BSD form: $out"
datagrams+=("$(sed -n 1p <<<"$out")")
settings 0

# A manager that does not answer: the services are unknown, the report goes out in time.
kill -STOP "$systemd_pid"
out=$(report)
kill -CONT "$systemd_pid"
echo "== manager frozen: $(elements "$out"), run took $(sed -n 2p <<<"$out") s"
[ "$(elements "$out")" = '[svcstats$123456 svc="vc-watched:unknown" svc="vc-nosuch:unknown" svc="vc-watched.service:unknown"]' ] ||
  fail "frozen manager: $out"

# The agent's datagrams through both receivers; the watch reads what they filed.
host=$(sed -n 1p <<<"$out" | cut -d' ' -f3)
watch="$VC_BUILD_DIR/vitalcaster-watch"
# watch_sinks NAME LOGDIR: the watch's check, status and metrics of the filed reports.
watch_sinks() {
  local name=$1 logdir=$2 check code=0
  check=$("$watch" check --dir "$logdir") || code=$?
  echo "== $name, check (exit $code): $check"
  [ "$code" -eq 2 ] && grep -q "^CRITICAL: $host SERVICE DOWN vc-watched stopped, vc-nosuch missing, vc-watched.service stopped$" <<<"$check" ||
    fail "$name: check does not name the stopped service: $check"
  echo "== $name, status:"
  "$watch" status --dir "$logdir" --color never | tee "$work/status.out"
  grep -q "SERVICE DOWN .*services: vc-watched stopped, vc-nosuch missing, vc-watched.service stopped" "$work/status.out" ||
    fail "$name: status does not name the stopped service"
  "$watch" metrics --dir "$logdir" | grep 'vitalcaster_service_state\|memory_used\|host_state{' |
    tee "$work/metrics.out"
  grep -q "vitalcaster_service_state{host=\"$host\",service=\"vc-watched\",state=\"stopped\"} 1" "$work/metrics.out" &&
    grep -q "vitalcaster_memory_used_percent{host=\"$host\"} [0-9]" "$work/metrics.out" ||
    fail "$name: metrics lack the service's state or the memory"
}
port=$(rsyslog_free_port)
vc_start_rsyslog "$work/rsyslog" "$port"
for datagram in "${datagrams[@]}"; do vc_send_udp "$port" "$datagram"; done
vc_wait_reports "$work/rsyslog/log" "${#datagrams[@]}" 10 || fail "rsyslog did not file the reports"
tail -n 1 "$work/rsyslog/log/$host.log"
watch_sinks rsyslog "$work/rsyslog/log"
vc_stop_receivers
read -ra syslog_ng <<<"$(vc_syslog_ng_command)"
if [ ${#syslog_ng[@]} -gt 0 ]; then
  port=$(rsyslog_free_port)
  vc_start_syslog_ng "$work/syslog-ng" "$port" "${syslog_ng[@]}"
  for datagram in "${datagrams[@]}"; do vc_send_udp "$port" "$datagram"; done
  vc_wait_reports "$work/syslog-ng/log" "${#datagrams[@]}" 10 || fail "syslog-ng did not file the reports"
  tail -n 1 "$work/syslog-ng/log/$host.log"
  watch_sinks syslog-ng "$work/syslog-ng/log"
else
  fail "syslog-ng is not installed and tools/syslog-ng-local could not unpack it"
fi

finish "services: running, stopped, missing and unknown from a real systemd; filed and watched"
