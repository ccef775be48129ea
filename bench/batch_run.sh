#!/usr/bin/env bash
# One whole batch report, side by side with other ways of sending one, and the batch run's
# lightest cases: peak memory, CPU time (user+sys) and wall time, with the ratios to logger and
# the targets.
#   bench/batch_run.sh [ROUNDS]    (default 10; needs build/vitalcaster, logger, python3-psutil)
#
# Every round runs every command, in an order that turns from round to round: hyperfine (-N, one
# warm-up, 3 runs) for the CPU and wall times, /usr/bin/time for the peak resident set (2 runs).
# A figure is the median over the rounds; a ratio to logger is the median of the rounds' own
# ratios, so a machine that other work slows down slows both sides of each ratio alike.
# The batch run with the CPU load and the psutil script wait for a one-second CPU window; their
# wall times are shown with that second taken off.
# With VC_BASELINE_DIR set to a folder holding another build's vitalcaster, its three runs are
# measured in the same rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/e2e/lib/rsyslog.sh
rounds=${1:-10}
build=${VC_BUILD_DIR:-build}
baseline=${VC_BASELINE_DIR:-}

work=$(mktemp -d)
trap 'rsyslog_stop; rm -rf "$work"' EXIT
rsyslog_start "$work/rsyslog"

# prepare NAME PROGRAM [SETTINGS LINE...]: the program in a folder of its own, with a settings
# file of those lines (none without lines).
prepare() {
  local name=$1 program=$2
  shift 2
  mkdir -p "$work/$name"
  cp "$program" "$work/$name/vitalcaster"
  [ $# -eq 0 ] || printf '%s\r\n' "$@" >"$work/$name/vitalcaster.ini"
}
server=("[Config]" "SyslogServerIp=127.0.0.1" "SyslogServerPort=$RSYSLOG_PORT")
everything=("${server[@]}" "BsdFormat=0" "SendCpuPct=1" "SendDiskStats=1" "SendDiskPct=1"
  "SendSpaceAlert=1" "MinFreeSpacePct=10")
for side in this ${baseline:+baseline}; do
  program=$build/vitalcaster
  [ "$side" = baseline ] && program=$baseline/vitalcaster
  prepare "$side-none" "$program"
  prepare "$side-alive" "$program" "${server[@]}"
  prepare "$side-all" "$program" "${everything[@]}"
  # The opt-in content: memory, and three watched services (the machine's service manager).
  prepare "$side-mem" "$program" "${everything[@]}" "SendMemPct=1"
  prepare "$side-svc" "$program" "${everything[@]}" "WatchServices=cron,ssh,dbus"
done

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

# Rows: label|seconds of waiting|target peak MB|target CPU/logger|command
rows=()
for side in this ${baseline:+baseline}; do
  tag="" none_peak=1.20 all_peak=1.35 all_cpu=0.85  # the targets, for this build
  if [ "$side" = baseline ]; then
    tag=" [$(basename "$baseline")]" none_peak="" all_peak="" all_cpu=""
  fi
  rows+=("vitalcaster run, no settings file$tag|0|$none_peak||$work/$side-none/vitalcaster run")
  rows+=("vitalcaster run, \"Host is alive\" only$tag|0|||$work/$side-alive/vitalcaster run")
  rows+=("vitalcaster run, every content flag$tag|1|$all_peak|$all_cpu|$work/$side-all/vitalcaster run")
  rows+=("vitalcaster run, every content flag and SendMemPct$tag|1|||$work/$side-mem/vitalcaster run")
  rows+=("vitalcaster run, every content flag and 3 WatchServices$tag|1|||$work/$side-svc/vitalcaster run")
done
rows+=("logger --rfc5424 -n 127.0.0.1 -P PORT|0|||logger --rfc5424 -n 127.0.0.1 -P $RSYSLOG_PORT -d Host-is-alive")
rows+=("/bin/true|0|||/bin/true")
rows+=("python3 psutil script|1|||$PYTHON $work/psutil_report.py $RSYSLOG_PORT")

for round in $(seq 1 "$rounds"); do
  order=()
  for i in "${!rows[@]}"; do order+=($(((i + round) % ${#rows[@]}))); done
  for i in "${order[@]}"; do
    IFS='|' read -r _ _ _ _ command <<<"${rows[$i]}"
    # shellcheck disable=SC2086
    hyperfine -N --warmup 1 --runs 3 --export-json "$work/cpu.$round.$i.json" "$command" >/dev/null 2>&1
    for run in 1 2; do
      # shellcheck disable=SC2086
      /usr/bin/time -f '%M' -a -o "$work/rss.$i" $command >/dev/null 2>&1
    done
  done
done

echo "One report, side by side: medians of $rounds rounds on $(nproc) cores ($(date -u +%Y-%m-%d)," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)); MB = 2^20 bytes"
echo
"$PYTHON" - "$work" "$rounds" "${rows[@]}" <<'PY'
import json, statistics, sys
work, rounds, rows = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def cpu(i, r):
    result = json.load(open(f"{work}/cpu.{r}.{i}.json"))["results"][0]
    return (result["user"] + result["system"]) * 1000, result["median"] * 1000
logger = next(i for i, row in enumerate(rows) if row.startswith("logger"))
print("| command | peak MB | target | CPU ms | CPU / logger | target | wall ms |")
print("|---------|--------:|-------:|-------:|-------------:|-------:|--------:|")
for i, row in enumerate(rows):
    label, wait, peak_target, ratio_target, _ = row.split("|", 4)
    peak = statistics.median(int(l) for l in open(f"{work}/rss.{i}") if l.strip()) / 1024
    runs = [cpu(i, r) for r in range(1, rounds + 1)]
    ms = statistics.median(c for c, _ in runs)
    wall = statistics.median(w for _, w in runs) - float(wait) * 1000
    ratio = statistics.median(cpu(i, r)[0] / cpu(logger, r)[0] for r in range(1, rounds + 1))
    if wait != "0": label += " (wall minus 1 s)"
    print(f"| {label} | {peak:.2f} | {'≤ ' + peak_target if peak_target else ''} | {ms:.2f} | "
          f"{ratio:.2f} | {'≤ ' + ratio_target if ratio_target else ''} | {wall:.1f} |")
PY
