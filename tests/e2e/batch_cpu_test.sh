#!/usr/bin/env bash
# A batch report's CPU load against a known load: one of two cores busy reads about 50 percent.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/rsyslog.sh"

cores=$(nproc)
if [ "$cores" -ne 2 ]; then
  echo "skipped: the expected load assumes 2 cores, this machine has $cores" >&2
  exit 77
fi
command -v stress-ng >/dev/null || { echo "skipped: stress-ng is not installed" >&2; exit 77; }

work=$(mktemp -d)
stress=""
cleanup() {
  [ -z "$stress" ] || kill "$stress" 2>/dev/null || true
  rsyslog_stop
  rm -rf "$work"
}
trap cleanup EXIT
rsyslog_start "$work/rsyslog"

dir="$work/prog"
mkdir -p "$dir"
cp "$VC_BIN" "$dir/vitalcaster"
printf '[Config]\r\nSyslogServerIp=127.0.0.1\r\nSyslogServerPort=%s\r\nBsdFormat=1\r\nSendCpuPct=1\r\n' \
  "$RSYSLOG_PORT" >"$dir/vitalcaster.ini"

received=0
# The machine's busy share from the kernel's own counters (proc(5), first line of /proc/stat).
busy_counters() { awk '/^cpu /{print $2+$3+$4+$7+$8+$9, $2+$3+$4+$5+$6+$7+$8+$9}' /proc/stat; }

# sample: one batch report; prints "REPORTED_LOAD KERNEL_BUSY_PERCENT RUN_MS" for the same
# window.
sample() {
  local before after start end
  before=$(busy_counters)
  start=$(date +%s%N)
  "$dir/vitalcaster" run
  end=$(date +%s%N)
  after=$(busy_counters)
  received=$((received + 1))
  rsyslog_wait_lines "$received" || { echo "no report arrived" >&2; exit 1; }
  tail -n 1 "$RSYSLOG_OUT" | "$PYTHON" -c '
import json, sys
load = json.loads(json.loads(sys.stdin.read())["msg"])["cpuLoad"].rstrip("%")
b0, t0, b1, t1, start, end = map(int, sys.argv[1:7])
print(load, round(100 * (b1 - b0) / max(t1 - t0, 1), 1), (end - start) // 1000000)' \
    $before $after "$start" "$end"
}

# median_load LOW HIGH: the median report of three windows in which the kernel saw the machine
# between LOW and HIGH percent busy. A run shorter than the one-second CPU window is a fault of
# the program, never a reason to skip. Other work on the machine makes a window unusable (the
# kernel's own figure shows it); after ten such windows the test cannot judge, and says so.
median_load() {
  local low=$1 high=$2 loads=() tries=0 load busy run_ms
  while [ ${#loads[@]} -lt 3 ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 10 ]; then
      echo "skipped: the machine is too busy with other work to measure a known load" >&2
      exit 77
    fi
    read -r load busy run_ms < <(sample) || true
    [ -n "${load:-}" ] || { echo "FAIL: no report arrived" >&2; exit 1; }
    echo "report $load%, kernel $busy% busy, run $run_ms ms" >&2
    if [ "$run_ms" -lt 1000 ]; then
      echo "FAIL: the run took $run_ms ms: its CPU load covers less than a second" >&2
      exit 1
    fi
    awk -v b="$busy" -v l="$low" -v h="$high" 'BEGIN { exit !(b >= l && b <= h) }' && loads+=("$load")
  done
  printf '%s\n' "${loads[@]}" | sort -g | sed -n 2p
}

idle=$(median_load 0 8)
stress-ng --cpu 1 --cpu-load 100 --quiet &
stress=$!
# Its worker is a child process of its own: loaded once that runs.
wait_for 10 pgrep -P "$stress" >/dev/null || { echo "FAIL: stress-ng started no worker" >&2; exit 1; }
loaded=$(median_load 46 56)
kill "$stress"
wait "$stress" 2>/dev/null || true
stress=""

echo "cpuLoad idle: $idle%, one core busy: $loaded%"
"$PYTHON" - "$idle" "$loaded" <<'PY'
import sys
idle, loaded = map(float, sys.argv[1:])
ok = True
if not 43 <= loaded <= 57:
    print(f"FAIL: one busy core read {loaded}%, expected 50 +- 7", file=sys.stderr); ok = False
if idle > 15:
    print(f"FAIL: an idle machine read {idle}%", file=sys.stderr); ok = False
sys.exit(0 if ok else 1)
PY
