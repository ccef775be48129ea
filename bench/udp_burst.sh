#!/usr/bin/env bash
# What a fleet reporting in the same second costs over UDP: N machines' reports into a real
# rsyslog on loopback running the shipped receiver configuration (one file per host), sent
# back to back, within one second (every machine's timer at second :00, as before the timer
# had its delay), and spread over 30 s (the timer's and the task's random delay); the reports
# lost of N, each round with a fresh rsyslog, in real time (no scaling).
#   bench/udp_burst.sh [N] [ROUNDS]     (default 20000 and 3; needs build/vitalcaster, rsyslog)
#   VC_BURST_CPUS=0 bench/udp_burst.sh  rsyslog held to those processors (taskset), a small
#                                       receiver
# The datagram is the agent's own, taken from one real batch run (CPU load and every volume in
# percent), sent under N host names by bench/udp_burst_send.py. A report counts as filed once
# it is a line in the receiver's folder; the count is taken when it has stood still for 3 s.
set -euo pipefail
cd "$(dirname "$0")/.."
export VC_SOURCE_DIR=$PWD
source tests/e2e/lib/receivers.sh
count=${1:-20000}
rounds=${2:-3}
build=${VC_BUILD_DIR:-build}

work=$(mktemp -d)
trap 'vc_stop_receivers; rm -rf "$work"' EXIT

# The agent's datagram, caught by a socket of this script's own.
mkdir "$work/agent"
cp "$build/vitalcaster" "$work/agent/"
capture_port=$(rsyslog_free_port)
printf '%s\r\n' "[Config]" "SyslogServerIp=127.0.0.1" "SyslogServerPort=$capture_port" \
  "SendCpuPct=1" "SendDiskStats=1" "SendDiskPct=1" >"$work/agent/vitalcaster.ini"
"$PYTHON" - "$capture_port" "$work/datagram" "$work/agent/vitalcaster" <<'PY'
import socket, subprocess, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.settimeout(15)
subprocess.run([sys.argv[3], "run"], check=True)
open(sys.argv[2], "wb").write(s.recv(65536))
PY

# filed_when_still DIR: the reports filed in DIR once the count has not moved for 3 s (60 s at
# most).
filed_when_still() {
  local last=-1 now still=0 tries=0
  while [ "$still" -lt 6 ] && [ "$tries" -lt 120 ]; do
    now=$(vc_report_count "$1")
    if [ "$now" -eq "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$now
    tries=$((tries + 1))
    sleep 0.5
  done
  echo "$last"
}

declare -A lost
modes=("back to back:0" "within 1 s:1" "over 30 s:30")
for round in $(seq 1 "$rounds"); do
  for mode in "${modes[@]}"; do
    dir=$work/rs-$round-${mode##*:}
    port=$(rsyslog_free_port)
    vc_start_rsyslog "$dir" "$port"
    [ -z "${VC_BURST_CPUS:-}" ] || taskset -a -cp "$VC_BURST_CPUS" "${VC_RECEIVER_PIDS[-1]}" >/dev/null
    took=$("$PYTHON" bench/udp_burst_send.py "$port" "$count" "${mode##*:}" "$work/datagram")
    filed=$(filed_when_still "$dir/log")
    vc_stop_receivers
    lost[$mode]="${lost[$mode]:-} $((count - filed))"
    echo "round $round, ${mode%%:*}: sent in $took s, filed $filed, lost $((count - filed))" >&2
    rm -rf "$dir"
  done
done

echo "$(rsyslogd -v | head -n 1 | sed "s/ *compiled with.*//"), net.core.rmem_default $(cat /proc/sys/net/core/rmem_default), $(nproc) cores, rsyslog on ${VC_BURST_CPUS:-any} of them"
echo "datagram: $(wc -c <"$work/datagram") bytes: $(head -c 120 "$work/datagram")..."
echo
echo "| $count reports, sent | lost of $count, each round | median |"
echo "|---|---|---|"
for mode in "${modes[@]}"; do
  median=$(tr ' ' '\n' <<<"${lost[$mode]}" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  echo "| ${mode%%:*} |${lost[$mode]} | $median |"
done
