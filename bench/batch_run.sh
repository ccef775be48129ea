#!/usr/bin/env bash
# One whole batch report, side by side with other ways of sending one: CPU time (user+sys),
# peak memory and wall time, each the median of N runs, measured with /usr/bin/time.
#   bench/batch_run.sh [RUNS]      (default 21; needs build/vitalcaster, logger, python3-psutil)
# The batch run waits for a one-second CPU window after its start-up sample; its wall time is
# shown with that second taken off.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/e2e/lib/rsyslog.sh
runs=${1:-21}

work=$(mktemp -d)
trap 'rsyslog_stop; rm -rf "$work"' EXIT
rsyslog_start "$work/rsyslog"

mkdir -p "$work/prog"
cp build/vitalcaster "$work/prog/"
printf '%s\r\n' "[Config]" "SyslogServerIp=127.0.0.1" "SyslogServerPort=$RSYSLOG_PORT" \
  "BsdFormat=0" "SendCpuPct=1" "SendDiskStats=1" "SendDiskPct=1" "SendSpaceAlert=1" \
  "MinFreeSpacePct=10" >"$work/prog/vitalcaster.ini"

cat >"$work/psutil_report.py" <<'PY'
# The same report in Python: per-process CPU times over a one-second window, volumes, one datagram.
import datetime, socket, sys, time
import psutil
def sample():
    total = 0.0
    for p in psutil.process_iter(["cpu_times"]):
        t = p.info["cpu_times"]
        if t: total += t.user + t.system
    return total
first, t0 = sample(), time.monotonic()
time.sleep(1)
load = (sample() - first) / ((time.monotonic() - t0) * psutil.cpu_count()) * 100
parts = []
for i, part in enumerate(psutil.disk_partitions()):
    u = psutil.disk_usage(part.mountpoint)
    parts.append(f'drv="{chr(67 + i)}:{u.free / u.total * 100:.2f}%"')
now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3]
msg = (f"<166>1 {now}Z {socket.gethostname()} vitalcaster - - "
       f"[diskstats$123456 {' '.join(parts)}][cpustats$123456 cpuLoad=\"{load:.2f}%\"] Host is alive")
socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(msg.encode(), ("127.0.0.1", int(sys.argv[1])))
PY

# measure LABEL WAIT_SECONDS COMMAND...: prints the medians of user+sys ms, peak KiB, wall ms
measure() {
  local label=$1 wait_s=$2
  shift 2
  local i
  for i in $(seq 1 "$runs"); do
    /usr/bin/time -f '%U %S %M %e' -o "$work/time.$i" "$@" >/dev/null 2>&1
  done
  cat "$work"/time.* | "$PYTHON" -c '
import statistics, sys
label, wait_s = sys.argv[1], float(sys.argv[2])
rows = [list(map(float, line.split())) for line in sys.stdin if line.strip()]
cpu = statistics.median((u + s) * 1000 for u, s, _, _ in rows)
rss = statistics.median(m for _, _, m, _ in rows)
wall = statistics.median((e - wait_s) * 1000 for _, _, _, e in rows)
print(f"| {label:44} | {cpu:7.1f} | {rss / 1024:6.2f} | {wall:7.0f} |")' "$label" "$wait_s"
  rm -f "$work"/time.*
}

echo "One report, median of $runs runs on $(nproc) cores ($(date -u +%Y-%m-%d)):"
echo
echo "| command                                      | CPU ms  | peak MB | wall ms |"
echo "|----------------------------------------------|---------|---------|---------|"
measure "vitalcaster run (all content; wall minus 1 s)" 1 "$work/prog/vitalcaster" run
measure "logger --rfc5424 -n 127.0.0.1 -P PORT" 0 \
  logger --rfc5424 -n 127.0.0.1 -P "$RSYSLOG_PORT" -d "Host is alive"
measure "python3 psutil script (wall minus 1 s)" 1 "$PYTHON" "$work/psutil_report.py" "$RSYSLOG_PORT"
