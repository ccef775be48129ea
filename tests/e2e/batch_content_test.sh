#!/usr/bin/env bash
# Memory and watched services from the real batch run of both builds (Linux, and Windows under
# Wine), in both forms, filed by rsyslog and syslog-ng with the shipped configurations: the
# "report" object holds memUsed (swapUsed when the machine has swap or a page file) and one
# svc_NAME per watched service, in the order given. Under Wine, RpcSs is running (Wine's service
# manager starts it) and a made-up name is missing; on Linux the states are whatever this
# machine's service manager answers, within the words the agent uses.
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_BIN:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/receivers.sh"

work=$(mktemp -d)
export WINEPREFIX="$work/wineprefix"  # a prefix of the test's own
cleanup() {
  vc_stop_receivers
  # This prefix's own Wine server, the one tools/wine-run started.
  local wineserver=/usr/lib/wine/wineserver
  [ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo true)
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/linux" "$work/win"
cp "$VC_BIN" "$work/linux/vitalcaster"
win_exe="${VC_WIN_BUILD_DIR:-}/vitalcaster.exe"
[ -f "$win_exe" ] && cp "$win_exe" "$work/win/"

# check_filed RECEIVER BUILD FORM LOGDIR: the newest filed report of the run just made.
check_filed() {
  "$PYTHON" - "$@" <<'PY'
import glob, json, os, sys
receiver, build, form, logdir = sys.argv[1:]
files = [f for f in glob.glob(os.path.join(logdir, "*.log")) if not f.endswith("vc-probe.log")]
line = json.loads(open(max(files, key=os.path.getmtime), "rb").read().splitlines()[-1])
report = line["report"]
print(f"{receiver} {build} {form}: {json.dumps(report)}")
problems = []
if line["form"] != form:
    problems.append(f"form {line['form']}")
if not str(report.get("memUsed", "")).endswith("%"):
    problems.append("no memUsed")
services = [(k[4:], v) for k, v in report.items() if k.startswith("svc_")]
if build == "wine":
    if services != [("RpcSs", "running"), ("VcNoSuchService", "missing")]:
        problems.append(f"services {services}")
else:
    words = {"running", "stopped", "missing", "unknown", "failed", "activating", "deactivating",
             "reloading"}
    if [n for n, _ in services] != ["cron", "vc-nosuch"] or not all(v in words for _, v in services):
        problems.append(f"services {services}")
if problems:
    sys.exit(f"{receiver} {build} {form}: " + ", ".join(problems) + f"\n  filed: {line}")
PY
}

# run_all RECEIVER PORT LOGDIR
run_all() {
  local receiver=$1 port=$2 logdir=$3 build dir form bsd count=0
  for build in linux wine; do
    [ "$build" = wine ] && [ ! -f "$work/win/vitalcaster.exe" ] && { fail "no Windows build"; continue; }
    for form in rfc5424 bsd; do
      bsd=0
      [ "$form" = bsd ] && bsd=1
      dir=$work/linux services="cron, vc-nosuch"
      [ "$build" = wine ] && dir=$work/win services="RpcSs, VcNoSuchService"
      printf '[Config]\r\nSyslogServerIp=127.0.0.1\r\nSyslogServerPort=%s\r\nBsdFormat=%s\r\nSendCpuPct=0\r\nSendMemPct=1\r\nWatchServices=%s\r\n' \
        "$port" "$bsd" "$services" >"$dir/vitalcaster.ini"
      if [ "$build" = wine ]; then
        "$VC_SOURCE_DIR/tools/wine-run" "$dir/vitalcaster.exe" run >/dev/null 2>&1 || fail "$build run"
      else
        "$dir/vitalcaster" run || fail "$build run"
      fi
      count=$((count + 1))
      vc_wait_reports "$logdir" "$count" 20 || { fail "$receiver filed no report of $build $form"; continue; }
      check_filed "$receiver" "$build" "$form" "$logdir" || fail "$receiver $build $form"
    done
  done
}

port=$(rsyslog_free_port)
vc_start_rsyslog "$work/rsyslog" "$port"
run_all rsyslog "$port" "$work/rsyslog/log"
vc_stop_receivers

read -ra syslog_ng <<<"$(vc_syslog_ng_command)"
[ ${#syslog_ng[@]} -gt 0 ] || { fail "syslog-ng is not installed and tools/syslog-ng-local could not unpack it"; finish ""; }
port=$(rsyslog_free_port)
vc_start_syslog_ng "$work/syslog-ng" "$port" "${syslog_ng[@]}"
run_all syslog-ng "$port" "$work/syslog-ng/log"

finish "memory and services from both builds, both forms, filed by both receivers"
