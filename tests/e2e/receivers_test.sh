#!/usr/bin/env bash
# The receiver configurations of packaging/receivers, run for real: rsyslog and syslog-ng each
# listen on a loopback port with that configuration, get the example reports in both forms, and
# must file every volume, the CPU load and the alert under the sending host, with the structured
# data kept as it came.
set -euo pipefail
: "${VC_SOURCE_DIR:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/receivers.sh"

work=$(mktemp -d)
trap 'vc_stop_receivers; rm -rf "$work"' EXIT

# Each case: the datagram exactly as the program sends it, then the "report" object and the
# "sd" text the receiver must file for it.
cases=$(cat <<'CASES'
[
 ["<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - [diskstats$123456 drv=\"C:45.00%\" drv=\"D:12.89%\"][cpustats$123456 cpuLoad=\"12.35%\"] Host is alive",
  {"drv_C": "45.00%", "drv_D": "12.89%", "cpuLoad": "12.35%"},
  "[diskstats$123456 drv=\"C:45.00%\" drv=\"D:12.89%\"][cpustats$123456 cpuLoad=\"12.35%\"]"],
 ["<166>Dec 14 08:28:46 PC01 vitalcaster:{\"cpuLoad\":\"12.35%\",\"drv_C\":\"45.00%\",\"drv_D\":\"12.89%\"}",
  {"drv_C": "45.00%", "drv_D": "12.89%", "cpuLoad": "12.35%"}, "-"],
 ["<161>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - [diskstats$123456 drv=\"C:45/100\" drv=\"D:120/931\" drv=\"E:7/8\"][cpustats$123456 cpuLoad=\"12.35%\"] Low disk space",
  {"drv_C": "45/100", "drv_D": "120/931", "drv_E": "7/8", "cpuLoad": "12.35%", "alert": "Low disk space"},
  "[diskstats$123456 drv=\"C:45/100\" drv=\"D:120/931\" drv=\"E:7/8\"][cpustats$123456 cpuLoad=\"12.35%\"]"],
 ["<161>Dec 14 08:28:46 PC01 vitalcaster:{\"cpuLoad\":\"12.35%\",\"drv_C\":\"45/100\",\"drv_D\":\"120/931\",\"alert\":\"Low disk space\"}",
  {"drv_C": "45/100", "drv_D": "120/931", "cpuLoad": "12.35%", "alert": "Low disk space"}, "-"],
 ["<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive", {}, "-"],
 ["<166>Dec 14 08:28:46 PC01 vitalcaster: Host is alive", {}, "-"]
]
CASES
)

# check_receiver NAME PORT LOGDIR: sends every case, then compares what was filed for PC01.
check_receiver() {
  local name=$1 port=$2 logdir=$3
  "$PYTHON" - "$port" "$logdir/PC01.log" "$name" "$cases" <<'PY'
import json, socket, sys, time
port, path, name, cases = int(sys.argv[1]), sys.argv[2], sys.argv[3], json.loads(sys.argv[4])
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for datagram, _, _ in cases:
    sock.sendto(datagram.encode(), ("127.0.0.1", port))
    time.sleep(0.05)  # keep the order of arrival; UDP on loopback does not reorder, but be plain
lines = []
deadline = time.time() + 10
while time.time() < deadline:
    try:
        lines = open(path).read().splitlines()
    except FileNotFoundError:
        lines = []
    if len(lines) >= len(cases):
        break
    time.sleep(0.1)
failures = []
if len(lines) != len(cases):
    failures.append(f"{len(lines)} lines filed for {len(cases)} reports")
for (datagram, report, sd), line in zip(cases, lines):
    filed = json.loads(line)
    got = (filed.get("host"), filed.get("report", {}), filed.get("sd"))
    if got != ("PC01", report, sd):
        failures.append(f"for {datagram}\n  expected host PC01, report {report}, sd {sd}\n  filed {line}")
for f in failures:
    print(f"{name}: {f}", file=sys.stderr)
sys.exit(1 if failures else 0)
PY
  # The volume listing that the configuration's own comment shows, run as written there.
  local conf="$VC_SOURCE_DIR/packaging/receivers/$name-vitalcaster.conf" filter
  filter=$(sed -n "s/^#   jq -r '\(.*\)' \\\\$/\1/p" "$conf")
  [ -n "$filter" ] || { echo "$name: no jq command in $conf" >&2; return 1; }
  local listed expected
  listed=$(jq -r "$filter" "$logdir/PC01.log" | sort)
  expected=$(printf '%s\n' "C 45.00%" "D 12.89%" "C 45.00%" "D 12.89%" "C 45/100" "D 120/931" \
    "E 7/8" "C 45/100" "D 120/931" | sort)
  [ "$listed" = "$expected" ] || { echo "$name: jq listed:" "$listed" >&2; return 1; }
  echo "$name: every report filed with every volume"
}

port=$(rsyslog_free_port)
vc_start_rsyslog "$work/rsyslog" "$port"
check_receiver rsyslog "$port" "$work/rsyslog/log"
vc_stop_receivers

read -ra syslog_ng <<<"$(vc_syslog_ng_command)"
if [ ${#syslog_ng[@]} -eq 0 ]; then
  echo "syslog-ng is not installed and tools/syslog-ng-local could not unpack it" >&2
  exit 77
fi
port=$(rsyslog_free_port)
vc_start_syslog_ng "$work/syslog-ng" "$port" "${syslog_ng[@]}"
check_receiver syslog-ng "$port" "$work/syslog-ng/log"
