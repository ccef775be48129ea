#!/usr/bin/env bash
# The receiver configurations of packaging/receivers, run for real: rsyslog and syslog-ng each
# listen on a loopback port with that configuration, get the example reports in both forms, and
# must file every report with a "report" object holding every volume (in the agent's order),
# the CPU load and the alert under the sending host, the structured data kept as it came, the
# form, and the receiver's own time of arrival; a host name that is not UTF-8 still makes a
# JSON line; the folder and the files it makes are root's and readable by the group adm (0750,
# 0640); and the line that limits the senders to the fleet's networks works.
set -euo pipefail
: "${VC_SOURCE_DIR:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/receivers.sh"

work=$(mktemp -d)
trap 'vc_stop_receivers; rm -rf "$work"' EXIT

# Each case: the datagram exactly as the program sends it (Latin-1 text where a Windows host
# name has it), the host it is filed under, then the "report" object, the "sd" text and the
# "form" the receiver must file for it.
cases=$(cat <<'CASES'
[
 ["<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - [diskstats$123456 drv=\"C:45.00%\" drv=\"D:12.89%\"][cpustats$123456 cpuLoad=\"12.35%\"] Host is alive", "PC01",
  {"drv_C": "45.00%", "drv_D": "12.89%", "cpuLoad": "12.35%"},
  "[diskstats$123456 drv=\"C:45.00%\" drv=\"D:12.89%\"][cpustats$123456 cpuLoad=\"12.35%\"]", "rfc5424"],
 ["<166>Dec 14 08:28:46 PC01 vitalcaster:{\"cpuLoad\":\"12.35%\",\"drv_C\":\"45.00%\",\"drv_D\":\"12.89%\"}", "PC01",
  {"drv_C": "45.00%", "drv_D": "12.89%", "cpuLoad": "12.35%"}, "-", "bsd"],
 ["<161>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - [diskstats$123456 drv=\"C:45/100\" drv=\"D:120/931\" drv=\"E:7/8\"][cpustats$123456 cpuLoad=\"12.35%\"] Low disk space", "PC01",
  {"drv_C": "45/100", "drv_D": "120/931", "drv_E": "7/8", "cpuLoad": "12.35%", "alert": "Low disk space"},
  "[diskstats$123456 drv=\"C:45/100\" drv=\"D:120/931\" drv=\"E:7/8\"][cpustats$123456 cpuLoad=\"12.35%\"]", "rfc5424"],
 ["<161>Dec 14 08:28:46 PC01 vitalcaster:{\"cpuLoad\":\"12.35%\",\"drv_C\":\"45/100\",\"drv_D\":\"120/931\",\"alert\":\"Low disk space\"}", "PC01",
  {"drv_C": "45/100", "drv_D": "120/931", "cpuLoad": "12.35%", "alert": "Low disk space"}, "-", "bsd"],
 ["<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive", "PC01", {}, "-", "rfc5424"],
 ["<166>Dec 14 08:28:46 PC01 vitalcaster: Host is alive", "PC01", {}, "-", "bsd"],
 ["<161>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Low disk space", "PC01",
  {"alert": "Low disk space"}, "-", "rfc5424"],
 ["<166>1 2026-12-14T07:28:46.123Z B\u00dcRO vitalcaster - - - Host is alive", "B\u00dcRO", {}, "-", "rfc5424"],
 ["<166>Dec 14 08:28:46 B\u00dcRO vitalcaster:{\"cpuLoad\":\"1.00%\",\"drv_C\":\"4/8\"}", "B\u00dcRO",
  {"cpuLoad": "1.00%", "drv_C": "4/8"}, "-", "bsd"]
]
CASES
)

# Memory and watched services, under a host of their own: both forms; a service name with a
# quote stays in "sd" only (RFC 5424) or is filed escaped (BSD); and the largest report the
# agent can make (every volume at its largest, 16 services with names cut to 36 octets), which
# must fit one datagram and be filed whole.
cases=$("$PYTHON" - "$cases" <<'PY'
import json, sys
cases = json.loads(sys.argv[1])
head = "<166>1 2026-12-14T07:28:46.123Z SRV1 vitalcaster - - "
mem = '[memstats$123456 memUsed="41.20%" swapUsed="3.00%"]'
svc = '[svcstats$123456 svc="cron:running" svc="MSSQL$SQLEXPRESS:stopped" svc="nosuch.timer:missing"]'
both = {"memUsed": "41.20%", "swapUsed": "3.00%", "svc_cron": "running",
        "svc_MSSQL$SQLEXPRESS": "stopped", "svc_nosuch.timer": "missing"}
cases.append([head + mem + svc + " Host is alive", "SRV1", both, mem + svc, "rfc5424"])
cases.append(['<166>Dec 14 08:28:46 SRV1 vitalcaster:{"memUsed":"41,20%","svc_cron":"running",'
              '"svc_MSSQL$SQLEXPRESS":"stopped","svc_nosuch.timer":"missing"}', "SRV1",
              {"memUsed": "41,20%", "svc_cron": "running", "svc_MSSQL$SQLEXPRESS": "stopped",
               "svc_nosuch.timer": "missing"}, "-", "bsd"])
hostile = '[memstats$123456 memUsed="1.00%"][svcstats$123456 svc="a\\"b:running"]'
cases.append([head + hostile + " Host is alive", "SRV1", {"memUsed": "1.00%"}, hostile, "rfc5424"])
cases.append(['<166>Dec 14 08:28:46 SRV1 vitalcaster:{"svc_a\\"b":"running"}', "SRV1",
              {'svc_a"b': "running"}, "-", "bsd"])
host = "H" * 63
letters = [chr(c) for c in range(ord("A"), ord("Z") + 1)]
gb = "2147483647/2147483647"
names = [f"{i:02d}" + "VeryLongServiceNameThatGoesOnAndO"[: 33] + "~" for i in range(16)]
sd = ("[diskstats$123456" + "".join(f' drv="{l}:{gb}"' for l in letters) + "]"
      '[cpustats$123456 cpuLoad="100.00%"][memstats$123456 memUsed="100.00%" swapUsed="100.00%"]'
      "[svcstats$123456" + "".join(f' svc="{n}:deactivating"' for n in names) + "]")
largest = f"<161>1 2026-12-14T07:28:46.123Z {host} vitalcaster - - {sd} Low disk space"
assert len(largest.encode()) <= 2048, len(largest.encode())
report = {f"drv_{l}": gb for l in letters}
report.update({"cpuLoad": "100.00%", "memUsed": "100.00%", "swapUsed": "100.00%"})
report.update({f"svc_{n}": "deactivating" for n in names})
report["alert"] = "Low disk space"
cases.append([largest, host, report, sd, "rfc5424"])
print(json.dumps(cases))
PY
)

# check_receiver NAME PORT LOGDIR: sends every case, then compares what was filed for each host.
check_receiver() {
  local name=$1 port=$2 logdir=$3
  "$PYTHON" - "$port" "$logdir" "$name" "$cases" <<'PY'
import datetime, json, os, socket, sys, time
port, logdir, name, cases = int(sys.argv[1]), sys.argv[2], sys.argv[3], json.loads(sys.argv[4])
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sent_from = time.time()
for datagram, *_ in cases:
    sock.sendto(datagram.encode("latin-1"), ("127.0.0.1", port))
    time.sleep(0.05)  # keep the order of arrival; UDP on loopback does not reorder, but be plain
sent_until = time.time()

def filed_lines(host):
    path = os.path.join(os.fsencode(logdir), host.encode("latin-1") + b".log")
    try:
        return open(path, "rb").read().splitlines()
    except FileNotFoundError:
        return []

hosts = sorted({host for _, host, *_ in cases})
deadline = time.time() + 10
while time.time() < deadline and sum(len(filed_lines(h)) for h in hosts) < len(cases):
    time.sleep(0.1)
failures = []
for host in hosts:
    expected = [c for c in cases if c[1] == host]
    lines = filed_lines(host)
    if len(lines) != len(expected):
        failures.append(f"{len(lines)} lines filed under {host!r} for {len(expected)} reports")
    for (datagram, _, report, sd, form), line in zip(expected, lines):
        try:
            filed = json.loads(line.decode("utf-8"))
        except ValueError as e:
            failures.append(f"for {datagram}\n  not a UTF-8 JSON line ({e}): {line!r}")
            continue
        if not isinstance(filed.get("report"), dict):
            failures.append(f"for {datagram}\n  no report object: {line!r}")
            continue
        volumes = [k for k in filed["report"] if k.startswith("drv_")]
        got = (filed.get("report"), filed.get("sd"), filed.get("form"))
        if got != (report, sd, form) or volumes != sorted(volumes):
            failures.append(f"for {datagram}\n  expected report {report} (volumes in order), sd {sd},"
                            f" form {form}\n  filed {line!r}")
        try:
            received = datetime.datetime.fromisoformat(filed["received"]).timestamp()
        except (KeyError, ValueError):
            received = None
        if received is None or not sent_from - 1 <= received <= sent_until + 1:
            failures.append(f"for {datagram}\n  received {filed.get('received')} is not the time it came")
    if host == "B\u00dcRO" and lines:
        # Latin-1 in the name: the file is named by the raw bytes, the line's "host" escapes them.
        shown = {json.loads(l.decode("utf-8", "replace")).get("host") for l in lines
                 if l.decode("utf-8", "replace").startswith("{")}
        if shown != {"B\\xdcRO"}:
            failures.append(f"host {host!r} filed as {shown}")
for f in failures:
    print(f"{name}: {f}", file=sys.stderr)
sys.exit(1 if failures else 0)
PY
  # The volume listing that the configuration's own comment shows, run as written there.
  local conf="$VC_SOURCE_DIR/packaging/receivers/$name-vitalcaster.conf" filter
  filter=$(sed -n "s/^#   jq -r '\(.*\)' \\\\$/\1/p" "$conf")
  [ -n "$filter" ] || { echo "$name: no jq command in $conf" >&2; return 1; }
  local listed expected
  listed=$(jq -r "$filter" "$logdir/PC01.log")
  expected=$(printf '%s\n' "C 45.00%" "D 12.89%" "C 45.00%" "D 12.89%" "C 45/100" "D 120/931" \
    "E 7/8" "C 45/100" "D 120/931")
  [ "$listed" = "$expected" ] || { echo "$name: jq listed:" "$listed" >&2; return 1; }
  echo "$name: every report filed with every volume, in order, and its time of arrival"
}

# check_access NAME LOGDIR: the folder and every file that the receiver made, owner, group, mode.
check_access() {
  local name=$1 logdir=$2 path found=0
  [ "$(stat -c '%U:%G %a' "$logdir")" = "root:adm 750" ] ||
    { echo "$name: the folder is $(stat -c '%U:%G %a' "$logdir"), not root:adm 750" >&2; return 1; }
  for path in "$logdir"/*.log; do
    found=$((found + 1))
    [ "$(stat -c '%U:%G %a' "$path")" = "root:adm 640" ] ||
      { echo "$name: $path is $(stat -c '%U:%G %a' "$path"), not root:adm 640" >&2; return 1; }
  done
  echo "$name: the folder (root:adm 0750) and its $found files (root:adm 0640) for the group adm"
}

# check_senders NAME LOGDIR PORT: with the senders limited to 127.0.0.1 and 127.0.0.2, a report
# from 127.0.0.3 is dropped and one from 127.0.0.2 filed.
check_senders() {
  local name=$1 logdir=$2 port=$3
  vc_send_udp "$port" '<166>1 2026-12-14T07:28:46.123Z outsider vitalcaster - - - Host is alive' 127.0.0.3
  vc_send_udp "$port" '<166>1 2026-12-14T07:28:46.123Z insider vitalcaster - - - Host is alive' 127.0.0.2
  vc_wait_reports "$logdir" 1 10 || { echo "$name: the allowed sender's report was not filed" >&2; return 1; }
  # The outsider's datagram was sent first, and loopback and the receiver's one input keep the
  # order: had it been accepted, it would be filed by now.
  [ ! -e "$logdir/outsider.log" ] || { echo "$name: a report from outside the fleet was filed" >&2; return 1; }
  echo "$name: reports only from the fleet's networks once they are listed"
}

port=$(rsyslog_free_port)
VC_RECEIVER_MAKES_LOG=1 vc_start_rsyslog "$work/rsyslog" "$port"
check_receiver rsyslog "$port" "$work/rsyslog/log"
check_access rsyslog "$work/rsyslog/log"
vc_stop_receivers

port=$(rsyslog_free_port)
VC_RECEIVER_SED='s/^#$AllowedSender UDP, .*/$AllowedSender UDP, 127.0.0.1, 127.0.0.2/' \
  vc_start_rsyslog "$work/rsyslog-fleet" "$port"
rm -f "$work/rsyslog-fleet/log/vc-probe.log"
check_senders rsyslog "$work/rsyslog-fleet/log" "$port"
vc_stop_receivers

read -ra syslog_ng <<<"$(vc_syslog_ng_command)"
if [ ${#syslog_ng[@]} -eq 0 ]; then
  echo "syslog-ng is not installed and tools/syslog-ng-local could not unpack it" >&2
  exit 77
fi
port=$(rsyslog_free_port)
VC_RECEIVER_MAKES_LOG=1 vc_start_syslog_ng "$work/syslog-ng" "$port" "${syslog_ng[@]}"
check_receiver syslog-ng "$port" "$work/syslog-ng/log"
check_access syslog-ng "$work/syslog-ng/log"
vc_stop_receivers

port=$(rsyslog_free_port)
VC_RECEIVER_SED='s#^filter f_vitalcaster_fleet .*#filter f_vitalcaster_fleet { netmask("127.0.0.1/32") or netmask("127.0.0.2/32"); };#' \
  vc_start_syslog_ng "$work/syslog-ng-fleet" "$port" "${syslog_ng[@]}"
rm -f "$work/syslog-ng-fleet/log/vc-probe.log"
check_senders syslog-ng "$work/syslog-ng-fleet/log" "$port"
