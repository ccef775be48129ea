#!/usr/bin/env bash
# `vitalcaster-watch check` as an active service check of a real Nagios 4 (Debian's
# nagios4-core), run by the test in the foreground with a configuration of its own, started as
# root and running its checks as the user nagios, as the nagios4 package's daemon does: the
# service's state, status text, performance data and long output, as Nagios records them, are
# the plugin's, and a host name with "|", "=" and a line break never reaches the performance
# data. The fleet's files are the ones a real rsyslog with the shipped receiver configuration
# made (group adm); nagios is a member of adm, as the README has the administrator make it
# (adduser nagios adm), in a mount namespace of the test's own whose /etc/group is a copy: the
# machine's groups stay as they are. The same files made without the group (the receiver as it
# was before it named one) are unreadable to Nagios: UNKNOWN.
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_BUILD_DIR:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/receivers.sh"
nagios=/usr/sbin/nagios4
[ -x "$nagios" ] || { echo "nagios4-core is not installed (tools/install-deps)" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: Nagios runs its checks as another user only when started as root" >&2
  exit 77
fi
getent passwd nagios >/dev/null ||
  { echo "skipped: no user nagios (nagios4-common makes it; tools/install-deps)" >&2; exit 77; }
if [ "${1:-}" != --own-groups ]; then
  exec unshare --mount --propagation private bash "$0" --own-groups
fi

work=$(mktemp -d)
chmod 755 "$work"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  vc_stop_receivers
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/var/spool" "$work/var/rw"
chown -R nagios:nagios "$work/var"
install -m 0755 "$VC_BUILD_DIR/vitalcaster-watch" "$work/vitalcaster-watch"
watch=$work/vitalcaster-watch
awk -F: -v OFS=: '$1 == "adm" { $4 = ($4 == "" ? "nagios" : $4 ",nagios") } 1' /etc/group \
  >"$work/group"
mount --bind "$work/group" /etc/group
id -nG nagios | grep -qw adm || { echo "nagios is not in adm in the test's own /etc/group" >&2; exit 1; }

# Two receivers: the shipped configuration, and the same without its group (as it was before).
export VC_RECEIVER_MAKES_LOG=1
after_port=$(rsyslog_free_port)
vc_start_rsyslog "$work/after" "$after_port"
before_port=$(rsyslog_free_port)
VC_RECEIVER_SED='s/ dirGroup="adm" fileGroup="adm"//' vc_start_rsyslog "$work/before" "$before_port"
grep -q 'fileGroup' "$work/before/vitalcaster.conf" && fail "the receiver without a group still names one"
now=$(date -u +%Y-%m-%dT%H:%M:%S.000Z)
for port in "$after_port" "$before_port"; do
  vc_send_udp "$port" "<166>1 $now pc01 vitalcaster - - [cpustats\$123456 cpuLoad=\"12.35%\"] Host is alive"
done
vc_wait_reports "$work/after/log" 1 10 || fail "the shipped receiver filed no report"
vc_wait_reports "$work/before/log" 1 10 || fail "the receiver without a group filed no report"
for path in "$work/after/log" "$work/after/log/pc01.log"; do
  echo "$(stat -c '%U:%G %a' "$path") ${path#"$work/"}"
done
[ "$(stat -c '%U:%G %a' "$work/after/log")" = "root:adm 750" ] || fail "the folder is not root:adm 0750"
[ "$(stat -c '%U:%G %a' "$work/after/log/pc01.log")" = "root:adm 640" ] || fail "the file is not root:adm 0640"

# Beside pc01 and the receivers' probe, a host low on disk whose name tries to end the status
# line and start performance data of its own (no datagram carries a line break: a file made
# here, as the receiver makes its files).
hostile="$work/after/log/evil|fake=1"$'\n''OK - fine.log'
printf '{"time":"%s","received":"%s","form":"rfc5424","host":"x","severity":"info","sd":"-","msg":"x","report":{"alert":"Low disk space"}}\n' \
  "$now" "$now" >"$hostile"
chgrp adm "$hostile"
chmod 0640 "$hostile"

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
nagios_user=nagios
nagios_group=nagios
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
  command_line $watch check --dir \$ARG1\$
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
  name vitalcaster
  register 0
  host_name syslog-server
  max_check_attempts 1
  check_interval 60
  retry_interval 60
  check_period always
  contacts nobody
  notification_period always
}
define service {
  use vitalcaster
  service_description vitalcaster fleet
  check_command vitalcaster_watch!$work/after/log
}
define service {
  use vitalcaster
  service_description vitalcaster without group
  check_command vitalcaster_watch!$work/before/log
}
CFG

"$nagios" -v "$work/nagios.cfg" >"$work/verify.txt" 2>&1 || { cat "$work/verify.txt" >&2; exit 1; }
"$nagios" "$work/nagios.cfg" >"$work/nagios.out" 2>&1 &
pid=$!

# Bounded waits: for the command file, then for the result of a check forced at once.
command_file_or_ended() { [ -p "$work/var/rw/nagios.cmd" ] || process_ended "$pid"; }
wait_for 30 command_file_or_ended || true
if [ ! -p "$work/var/rw/nagios.cmd" ]; then
  cat "$work/nagios.out" "$work/var/nagios.log" >&2 2>/dev/null || true
  echo "Nagios made no command file within 30 s" >&2
  exit 1
fi
for service in "vitalcaster fleet" "vitalcaster without group"; do
  printf '[%s] SCHEDULE_FORCED_SVC_CHECK;syslog-server;%s;%s\n' "$(date +%s)" "$service" \
    "$(date +%s)" >"$work/var/rw/nagios.cmd"
done
"$PYTHON" - "$work/var/status.dat" <<'PY' || fail "Nagios did not record the plugin's verdicts"
import re, sys, time
path, deadline = sys.argv[1], time.monotonic() + 60
wanted = ("vitalcaster fleet", "vitalcaster without group")
services = {}
while time.monotonic() < deadline and len(services) < len(wanted):
    try:
        text = open(path).read()
    except FileNotFoundError:
        text = ""
    for block in re.findall(r"servicestatus \{(.*?)\n\t\}", text, re.S):
        fields = dict(l.strip().split("=", 1) for l in block.strip().splitlines() if "=" in l)
        if fields.get("has_been_checked") == "1":
            services[fields["service_description"]] = fields
    time.sleep(0.5)
missing = [name for name in wanted if name not in services]
if missing:
    sys.exit(f"no check result for {missing} within the time allowed")
for name in wanted:
    print(f"== {name}")
    for key in ("current_state", "plugin_output", "long_plugin_output", "performance_data"):
        print(f"{key}: {services[name].get(key)}")
problems = []
service = services["vitalcaster fleet"]
if service["current_state"] != "2":
    problems.append("state is not CRITICAL")
if not service["plugin_output"].startswith("VITALCASTER CRITICAL - 1 of 3 hosts need attention: evil\\x7cfake\\x3d1\\x0aOK - fine LOW DISK"):
    problems.append("status text")
if not service["performance_data"].startswith("hosts=3;;;0 silent=0;;;0 low_disk=1;;;0") or "fake" in service["performance_data"]:
    problems.append("performance data")
# status.dat writes a backslash in the long output as \\ and a line break as \n.
long_output = re.sub(r"\\(.)", lambda m: "\n" if m[1] == "n" else m[1], service["long_plugin_output"])
if long_output != "CRITICAL: evil\\x7cfake\\x3d1\\x0aOK - fine LOW DISK":
    problems.append("long output")
# Without the group, user nagios cannot read the folder: the plugin says so, never OK.
without = services["vitalcaster without group"]
if without["current_state"] != "3" or not without["plugin_output"].startswith("VITALCASTER UNKNOWN - "):
    problems.append("the files without the group were not UNKNOWN to nagios")
for p in problems:
    print("FAIL:", p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
finish "Nagios 4, checking as user nagios in group adm, records check's state, status text, performance data and long output as the plugin gave them; without the group: UNKNOWN"
