#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own: a silent install with settings on
# the command line writes them (the rest from the sample, and none of the transport's keys),
# registers the task and makes a working program that reports to a private rsyslog on
# loopback; a major upgrade keeps the administrator's edits and applies what its own command
# line gives (among it TRANSPORT and TCPFRAMING: the next reports go over TCP) and takes out the
# keys that its REMOVEKEYS names; the install registers the event log's source, and the program's
# File row carries its version; the uninstall removes the program, its settings, the task and the
# event source.
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_WIN_BUILD_DIR:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/receivers.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"
exe="$VC_WIN_BUILD_DIR/vitalcaster.exe"
[ -f "$exe" ] || { echo "no Windows build in $VC_WIN_BUILD_DIR (make build-win)" >&2; exit 77; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$VC_WIN_BUILD_DIR/CPackConfig.cmake")
[ -n "$version" ] || { echo "no version in $VC_WIN_BUILD_DIR/CPackConfig.cmake" >&2; exit 1; }

work=$(mktemp -d)
export WINEPREFIX="$work/prefix"
wine_run="$VC_SOURCE_DIR/tools/wine-run"
cleanup() {
  vc_stop_receivers
  # This prefix's own Wine server, the one tools/wine-run started.
  local wineserver=/usr/lib/wine/wineserver
  [ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo true)
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$VC_SOURCE_DIR/tools/build-msi" "$exe" "$version" "$work/vitalcaster.msi"
"$VC_SOURCE_DIR/tools/build-msi" "$exe" 1.0.99 "$work/vitalcaster-next.msi"
msi='Z:'$(tr / '\\' <<<"$work/vitalcaster.msi")
next_msi='Z:'$(tr / '\\' <<<"$work/vitalcaster-next.msi")

port=$(rsyslog_free_port)
tcp_port=$("$PYTHON" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/rsyslog"
printf 'module(load="imtcp")\ninput(type="imtcp" port="%s" address="127.0.0.1" ruleset="vitalcaster")\n' \
  "$tcp_port" >"$work/rsyslog/tcp.conf"
VC_RSYSLOG_EXTRA="$work/rsyslog/tcp.conf" vc_start_rsyslog "$work/rsyslog" "$port"
logs="$work/rsyslog/log"
folder="$WINEPREFIX/drive_c/Program Files/Vitalcaster"
settings="$folder/vitalcaster.ini"
task="$WINEPREFIX/drive_c/windows/system32/tasks/Vitalcaster"

msiexec() {
  local code=0
  "$wine_run" msiexec "$@" >"$work/msiexec.out" 2>&1 || code=$?
  [ "$code" -eq 0 ] || fail "msiexec $* exited with $code: $(tail -5 "$work/msiexec.out")"
  return "$code"
}
# The installed program's batch run, by its Windows path; COUNT reports must then be filed.
run_installed() {
  "$VC_SOURCE_DIR/tools/wine-run" 'C:\Program Files\Vitalcaster\vitalcaster.exe' run \
    >"$work/run.out" 2>&1 || fail "the installed vitalcaster.exe run exited with $?"
  vc_wait_reports "$logs" "$1" 30 || fail "no report from the installed program reached rsyslog"
}
# The settings as KEY=VALUE lines, sorted (the order of the keys is the installer's).
settings_lines() { tail -n +2 "$settings" | tr -d '\r' | sort; }
# The sample's settings with KEY=VALUE arguments put in; a key that the sample does not have
# is added.
expected_lines() {
  local sed_args=() pair extra=()
  for pair in "$@"; do
    sed_args+=(-e "s/^${pair%%=*}=.*/$pair/")
    grep -q "^${pair%%=*}=" "$VC_SOURCE_DIR/packaging/vitalcaster.ini.sample" || extra+=("$pair")
  done
  { tail -n +2 "$VC_SOURCE_DIR/packaging/vitalcaster.ini.sample" | tr -d '\r' |
      sed "${sed_args[@]}"; [ ${#extra[@]} -eq 0 ] || printf '%s\n' "${extra[@]}"; } | sort
}
products() {
  "$wine_run" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    tr -d '\r' | awk '/DisplayName/ && $3 == "Vitalcaster" { named = 1 } /DisplayVersion/ && named { print $3; named = 0 }'
}
# The event log source's values, "NAME TYPE DATA" lines; none when the key is missing.
event_source() {
  "$wine_run" reg query 'HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Vitalcaster' \
    2>/dev/null | tr -d '\r' | awk 'NF >= 3 && $2 ~ /^REG_/ { $1 = $1; print }' | sort
}
last_report() {
  "$PYTHON" -c 'import json, sys; print(json.dumps(json.loads(open(sys.argv[1]).read().splitlines()[-1])))' \
    "$(find "$logs" -name '*.log' ! -name vc-probe.log | head -n 1)"
}

# The program's row carries the version of its version resource.
exe_version=$(msiinfo export "$work/vitalcaster.msi" File | tr -d '\r' |
  awk -F '\t' '$1 == "vitalcaster.exe" { print $5 }')
four=$(awk -F. '{ printf "%d.%d.%d.%d", $1, $2, $3, $4 }' <<<"$version")
[ "$exe_version" = "$four" ] ||
  fail "the File row of vitalcaster.exe has version '$exe_version', not $four"

# One line: the server, the port and the form from the command line, and a pin and a store
# certificate that the upgrade takes out again.
pin=SHA256:$(printf '%064d' 7)
msiexec /i "$msi" /qn SYSLOGSERVERIP=127.0.0.1 SYSLOGSERVERPORT="$port" BSDFORMAT=1 \
  TLSPINSHA256="$pin" TLSCLIENTCERTSTORE=computer || exit 1
for file in vitalcaster.exe README.md LICENSE.txt vitalcaster.ini; do
  [ -f "$folder/$file" ] || fail "the install put no $file in Program Files\\Vitalcaster"
done
cmp -s "$exe" "$folder/vitalcaster.exe" || fail "the installed vitalcaster.exe is not the built one"
[ "$(head -n 1 "$settings" | tr -d '\r')" = "[Config]" ] || fail "the settings do not start with [Config]"
[ "$(settings_lines)" = "$(expected_lines SYSLOGSERVERPORT="$port" BSDFORMAT=1 TLSPINSHA256="$pin" \
  TLSCLIENTCERTSTORE=computer)" ] ||
  fail "the installed settings are not the given ones over the sample's: $(cat "$settings")"
[ "$(products)" = "$version" ] || fail "installed products: $(products)"
expected_source=$(printf '%s\n' \
  'EventMessageFile REG_EXPAND_SZ C:\Program Files\Vitalcaster\vitalcaster.exe' \
  'TypesSupported REG_DWORD 0x7')
[ "$(event_source)" = "$expected_source" ] ||
  fail "the event source is registered as: $(event_source)"
echo "event source: $(event_source | tr '\n' ';')"
# Wine's Task Scheduler keeps the task's settings but neither its trigger, its account nor its
# command, and runs nothing: that the task is registered with its time limit is what shows.
grep -q '<ExecutionTimeLimit>PT1M</ExecutionTimeLimit>' "$task" 2>/dev/null ||
  fail "no task Vitalcaster with a time limit was registered"
# The definition it was registered from, as installed (UTF-16): every minute, each machine
# delayed by up to 30 s so that the fleet does not report in one burst, each run stopped after
# the minute.
"$PYTHON" - "$folder/vitalcaster-task.xml" <<'PY' || fail "the installed task definition"
import re, sys, xml.etree.ElementTree as ET
ns = {"t": "http://schemas.microsoft.com/windows/2004/02/mit/task"}
task = ET.fromstring(open(sys.argv[1], encoding="utf-16").read())
def seconds(path):
    text = task.findtext(path, default="", namespaces=ns)
    m = re.fullmatch(r"PT(?:(\d+)M)?(?:(\d+)S)?", text)
    return (int(m[1] or 0) * 60 + int(m[2] or 0)) if m and text != "PT" else None
interval = seconds("t:Triggers/t:TimeTrigger/t:Repetition/t:Interval")
delay = seconds("t:Triggers/t:TimeTrigger/t:RandomDelay")
limit = seconds("t:Settings/t:ExecutionTimeLimit")
print(f"task: every {interval} s, random delay up to {delay} s, run limit {limit} s")
problems = []
if interval != 60:
    problems.append("the task does not repeat every minute")
if not delay or not 0 < delay < 60:
    problems.append("no random delay within the minute: the fleet reports in one burst")
if limit != 60:
    problems.append("the run limit is not one minute")
for p in problems:
    print("FAIL:", p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
run_installed 1
report=$(last_report)
echo "installed $version, received: $report"
grep -q '"sd": "-"' <<<"$report" && grep -q '"cpuLoad"' <<<"$report" ||
  fail "the report is not the BSD form with the CPU load"

# The administrator edits the file; the upgrade gives keys on its command line and removes
# two (in any letter case; SendDisk is no key, and names none of the keys it is part of).
sed -i -e 's/^MINFREESPACEPCT=.*\r$/MINFREESPACEPCT=33\r/' -e 's/^SENDDISKPCT=.*\r$/SENDDISKPCT=0\r/' \
  "$settings"
msiexec /i "$next_msi" /qn SENDCPUPCT=0 TRANSPORT=tcp TCPFRAMING=lf SYSLOGSERVERPORT="$tcp_port" \
  REMOVEKEYS=TlsPinSha256,TlsClientCertStore,SendDisk,MINFREESPACEPCT SENDMEMPCT=1 WATCHSERVICES="RpcSs, VcNoSuchService" ||
  exit 1
[ "$(settings_lines)" = "$(expected_lines SYSLOGSERVERPORT="$tcp_port" BSDFORMAT=1 \
  SENDDISKPCT=0 SENDCPUPCT=0 TRANSPORT=tcp TCPFRAMING=lf \
  SENDMEMPCT=1 "WATCHSERVICES=RpcSs, VcNoSuchService")" ] ||
  fail "after the upgrade the settings are not the edited ones with SENDCPUPCT=0 over TCP, without the pin, with the sample's MINFREESPACEPCT and the memory and service keys: $(cat "$settings")"
[ "$(products)" = 1.0.99 ] || fail "after the upgrade the installed products are: $(products)"
[ -f "$task" ] || fail "the upgrade left no task"
[ "$(event_source)" = "$expected_source" ] || fail "after the upgrade the event source is: $(event_source)"
run_installed 2
report=$(last_report)
echo "upgraded to 1.0.99, received over TCP: $report"
grep -q '"cpuLoad"' <<<"$report" && fail "the upgrade's SENDCPUPCT=0 did not apply"
grep -Eq '"drv_[A-Z]": "[0-9]+/[0-9]+"' <<<"$report" || fail "the edit SENDDISKPCT=0 did not stay"
grep -Eq '"memUsed": "[0-9]+\.[0-9]{2}%"' <<<"$report" && grep -q '"svc_RpcSs": "running"' <<<"$report" &&
  grep -q '"svc_VcNoSuchService": "missing"' <<<"$report" ||
  fail "SENDMEMPCT=1 and WATCHSERVICES did not reach the report"

msiexec /x "$next_msi" /qn || exit 1
[ ! -e "$folder" ] || fail "the uninstall left: $(ls -A "$folder")"
[ ! -e "$task" ] || fail "the uninstall left the task"
[ -z "$(products)" ] || fail "the uninstall left the product registered"
[ -z "$(event_source)" ] || fail "the uninstall left the event source: $(event_source)"
finish "msi: installed with settings from the command line, reported, upgraded keeping edits, removed"
