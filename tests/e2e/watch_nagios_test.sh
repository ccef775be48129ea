#!/usr/bin/env bash
# `vitalcaster-watch check` as an active service check of a real Nagios 4 (Debian's
# nagios4-core), run by the test in the foreground with a configuration of its own: the
# service's state, status text, performance data and long output, as Nagios records them, are
# the plugin's, and a host name with "|", "=" and a line break never reaches the performance
# data.
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_BUILD_DIR:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"
PYTHON=/usr/bin/python3
watch=$VC_BUILD_DIR/vitalcaster-watch
nagios=/usr/sbin/nagios4
[ -x "$nagios" ] || { echo "nagios4-core is not installed (tools/install-deps)" >&2; exit 1; }

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/log" "$work/var/spool" "$work/var/rw"

# A receiver folder: one host fine, one low on disk whose name tries to end the status line and
# start performance data of its own.
now=$(date -u +%Y-%m-%dT%H:%M:%S.000Z)
line() {
  printf '{"time":"%s","received":"%s","form":"rfc5424","host":"x","severity":"info","sd":"-","msg":"x","report":{%s}}\n' \
    "$now" "$now" "$1"
}
line '"cpuLoad":"12.35%"' >"$work/log/pc01.log"
line '"alert":"Low disk space"' >"$work/log/evil|fake=1"$'\n''OK - fine.log'

user=$(id -un)
group=$(id -gn)
cat >"$work/nagios.cfg" <<CFG
log_file=$work/var/nagios.log
cfg_file=$work/objects.cfg
object_cache_file=$work/var/objects.cache
precached_object_file=$work/var/objects.precache
status_file=$work/var/status.dat
status_update_interval=1
temp_file=$work/var/nagios.tmp
temp_path=$work/var
lock_file=$work/var/nagios.lock
state_retention_file=$work/var/retention.dat
retain_state_information=0
use_retained_program_state=0
use_retained_scheduling_info=0
command_file=$work/var/rw/nagios.cmd
check_result_path=$work/var/spool
query_socket=$work/var/rw/nagios.qh
nagios_user=$user
nagios_group=$group
check_external_commands=1
command_check_interval=1s
enable_notifications=0
execute_host_checks=0
max_service_check_spread=1
service_inter_check_delay_method=n
interval_length=1
CFG
cat >"$work/objects.cfg" <<CFG
define timeperiod {
  timeperiod_name always
  alias always
  sunday 00:00-24:00
  monday 00:00-24:00
  tuesday 00:00-24:00
  wednesday 00:00-24:00
  thursday 00:00-24:00
  friday 00:00-24:00
  saturday 00:00-24:00
}
define contact {
  contact_name nobody
  host_notifications_enabled 0
  service_notifications_enabled 0
  host_notification_period always
  service_notification_period always
  host_notification_options n
  service_notification_options n
  host_notification_commands none
  service_notification_commands none
}
define command {
  command_name none
  command_line /bin/true
}
define command {
  command_name vitalcaster_watch
  command_line $watch check --dir $work/log
}
define host {
  host_name syslog-server
  address 127.0.0.1
  check_command none
  max_check_attempts 1
  check_period always
  contacts nobody
  notification_period always
}
define service {
  host_name syslog-server
  service_description vitalcaster fleet
  check_command vitalcaster_watch
  max_check_attempts 1
  check_interval 60
  retry_interval 60
  check_period always
  contacts nobody
  notification_period always
}
CFG

"$nagios" -v "$work/nagios.cfg" >"$work/verify.txt" 2>&1 || { cat "$work/verify.txt" >&2; exit 1; }
"$nagios" "$work/nagios.cfg" >"$work/nagios.out" 2>&1 &
pid=$!

# Bounded waits: for the command file, then for the result of a check forced at once.
deadline=$((SECONDS + 30))
until [ -p "$work/var/rw/nagios.cmd" ]; do
  if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$pid" 2>/dev/null; then
    cat "$work/nagios.out" "$work/var/nagios.log" >&2 2>/dev/null || true
    echo "Nagios made no command file within 30 s" >&2
    exit 1
  fi
  sleep 0.2
done
printf '[%s] SCHEDULE_FORCED_SVC_CHECK;syslog-server;vitalcaster fleet;%s\n' "$(date +%s)" "$(date +%s)" \
  >"$work/var/rw/nagios.cmd"
"$PYTHON" - "$work/var/status.dat" <<'PY' || fail "Nagios did not record the plugin's verdict"
import re, sys, time
path, deadline = sys.argv[1], time.monotonic() + 60
service = None
while time.monotonic() < deadline:
    try:
        text = open(path).read()
    except FileNotFoundError:
        text = ""
    for block in re.findall(r"servicestatus \{(.*?)\n\t\}", text, re.S):
        fields = dict(l.strip().split("=", 1) for l in block.strip().splitlines() if "=" in l)
        if fields.get("has_been_checked") == "1":
            service = fields
    if service:
        break
    time.sleep(0.5)
if not service:
    sys.exit("no check result within the time allowed")
for key in ("current_state", "plugin_output", "long_plugin_output", "performance_data"):
    print(f"{key}: {service.get(key)}")
problems = []
if service["current_state"] != "2":
    problems.append("state is not CRITICAL")
if not service["plugin_output"].startswith("VITALCASTER CRITICAL - 1 of 2 hosts need attention: evil\\x7cfake\\x3d1\\x0aOK - fine LOW DISK"):
    problems.append("status text")
if not service["performance_data"].startswith("hosts=2;;;0 silent=0;;;0 low_disk=1;;;0") or "fake" in service["performance_data"]:
    problems.append("performance data")
# status.dat writes a backslash in the long output as \\ and a line break as \n.
long_output = re.sub(r"\\(.)", lambda m: "\n" if m[1] == "n" else m[1], service["long_plugin_output"])
if long_output != "CRITICAL: evil\\x7cfake\\x3d1\\x0aOK - fine LOW DISK":
    problems.append("long output")
for p in problems:
    print("FAIL:", p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
finish "Nagios 4 records check's state, status text, performance data and long output as the plugin gave them"
