#!/usr/bin/env bash
# One whole batch report, side by side with other ways of sending one: CPU time (user+sys),
# peak memory and wall time.
#   bench/batch_run.sh [RUNS]      (default 20; needs build/vitalcaster, logger, python3-psutil)
# The batch run waits for a one-second CPU window after its start-up sample; its wall time is
# shown with that second taken off.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/e2e/lib/rsyslog.sh
runs=${1:-20}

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

# measure LABEL WAIT_SECONDS COMMAND...: CPU time (user+sys) and wall time as hyperfine's means
# over RUNS runs, peak resident memory as the median of /usr/bin/time over 5 runs.
measure() {
  local label=$1 wait_s=$2
  shift 2
  hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/hyperfine.json" "$*" >/dev/null 2>&1
  local i
  for i in 1 2 3 4 5; do /usr/bin/time -f '%M' -o "$work/rss.$i" "$@" >/dev/null 2>&1; done
  cat "$work"/rss.* | "$PYTHON" -c '
import json, statistics, sys
label, wait_s, path = sys.argv[1], float(sys.argv[2]), sys.argv[3]
result = json.load(open(path))["results"][0]
cpu = (result["user"] + result["system"]) * 1000
wall = (result["mean"] - wait_s) * 1000
rss = statistics.median(int(line) for line in sys.stdin if line.strip()) / 1024
print(f"| {label:46} | {cpu:6.1f} | {rss:7.2f} | {wall:7.1f} |")' "$label" "$wait_s" "$work/hyperfine.json"
  rm -f "$work"/rss.*
}

echo "One report, median of $runs runs on $(nproc) cores ($(date -u +%Y-%m-%d)):"
echo
echo "| command                                        | CPU ms | peak MB | wall ms |"
echo "|------------------------------------------------|--------|---------|---------|"
measure "vitalcaster run (all content; wall minus 1 s)" 1 "$work/prog/vitalcaster" run
measure "logger --rfc5424 -n 127.0.0.1 -P PORT" 0 \
  logger --rfc5424 -n 127.0.0.1 -P "$RSYSLOG_PORT" -d "Host is alive"
measure "python3 psutil script (wall minus 1 s)" 1 "$PYTHON" "$work/psutil_report.py" "$RSYSLOG_PORT"
