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
# Median load of three batch reports.
median_load() {
  local loads=()
  for _ in 1 2 3; do
    "$dir/vitalcaster" run
    received=$((received + 1))
    rsyslog_wait_lines "$received" || { echo "no report arrived" >&2; exit 1; }
    loads+=("$(tail -n 1 "$RSYSLOG_OUT" | "$PYTHON" -c 'import json,sys; print(json.loads(json.loads(sys.stdin.read())["msg"])["cpuLoad"].rstrip("%"))')")
  done
  printf '%s\n' "${loads[@]}" | sort -g | sed -n 2p
}

idle=$(median_load)
stress-ng --cpu 1 --cpu-load 100 --quiet &
stress=$!
sleep 1
loaded=$(median_load)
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
if idle > 20:
    print(f"FAIL: an idle machine read {idle}%", file=sys.stderr); ok = False
sys.exit(0 if ok else 1)
PY
