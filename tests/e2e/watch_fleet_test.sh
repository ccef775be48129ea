#!/usr/bin/env bash
# The fleet end to end: eight hosts, each the built `vitalcaster run` in a UTS namespace of its
# own (its own host name), report to a private rsyslog running the shipped receiver
# configuration, half in the RFC 5424 form with percent entries, half in the BSD form with free
# and total GB. Then one host stops reporting and one reports low disk space (MinFreeSpacePct
# 100): once --silent-after has passed, `status` and `check` name exactly those two.
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_BUILD_DIR:?}" "${VC_BIN:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/receivers.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"
watch=$VC_BUILD_DIR/vitalcaster-watch

if ! unshare --uts true 2>/dev/null; then
  echo "skipped: no UTS namespaces here (unshare --uts needs root)" >&2
  exit 77
fi

work=$(mktemp -d)
trap 'vc_stop_receivers; rm -rf "$work"' EXIT
port=$(rsyslog_free_port)
vc_start_rsyslog "$work/rsyslog" "$port"
logs=$work/rsyslog/log
rm -f "$logs/vc-probe.log"

# agent NAME BSD DISK_PCT MIN_FREE CPU: a copy of the program with its settings beside it.
agent() {
  mkdir -p "$work/$1"
  cp "$VC_BIN" "$work/$1/vitalcaster"
  printf '%s\r\n' "[Config]" "SyslogServerIp=127.0.0.1" "SyslogServerPort=$port" "BsdFormat=$2" \
    "SendCpuPct=$5" "SendDiskStats=1" "SendDiskPct=$3" "SendSpaceAlert=1" "MinFreeSpacePct=$4" \
    >"$work/$1/vitalcaster.ini"
}
agent rfc 0 1 0 1
agent bsd 1 0 0 1
# Without the CPU load, so that a machine busy with other work cannot make a host CPU HIGH where
# the test wants only silence and the alert to decide.
agent rfc-quiet 0 1 0 0
agent bsd-quiet 1 0 0 0
agent low 0 1 100 0  # every volume has less than 100 % free: "Low disk space"

# round HOST:AGENT...: one report from each host, all at once (those that send the load wait out
# a one-second CPU window), then waits until rsyslog has filed them.
filed=0
round() {
  local pids=() pair
  for pair in "$@"; do
    unshare --uts sh -c 'hostname "$1" && exec "$2" run' sh "${pair%%:*}" \
      "$work/${pair#*:}/vitalcaster" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || fail "a report run exited with $?"; done
  filed=$((filed + $#))
  vc_wait_reports "$logs" "$filed" 15 || fail "rsyslog filed $(vc_report_count "$logs") of $filed reports"
}

# A machine busy with other work can read 100.00 %, "at or above" even the highest threshold:
# the first round allows CPU HIGH, the second sends no load.
quiet=(--dir "$logs" --silent-after 5s --cpu-high 100)

round watch-a:rfc watch-b:bsd watch-c:rfc watch-d:bsd watch-e:rfc watch-f:bsd watch-g:rfc watch-h:bsd
echo "== after the first round"
"$watch" status "${quiet[@]}" --color never | tee "$work/status1.txt"
[ "$(grep -Ec '^watch-[a-h] +(OK|CPU HIGH) ' "$work/status1.txt")" -eq 8 ] ||
  fail "not every host is OK after the first round"
grep -Eq '^watch-a +(OK|CPU HIGH) +[0-9]+s +[+-][0-9]+s +[0-9]+\.[0-9]{2}% +C [0-9]+\.[0-9]{2}%' "$work/status1.txt" ||
  fail "watch-a (RFC 5424, percent) is not listed with its clock, load and free share"
grep -Eq '^watch-b +(OK|CPU HIGH) +[0-9]+s +- +[0-9]+\.[0-9]{2}% +C [0-9]+/[0-9]+ GB' "$work/status1.txt" ||
  fail "watch-b (BSD, GB) is not listed with its load and free/total GB"

# older_than SECONDS: whether watch-b's last report is older than that by the receiver's clock.
last_b=$(jq -r .received "$logs/watch-b.log" | tail -n 1 | xargs -I{} date -d {} +%s)
older_than() { [ "$(date +%s)" -gt $((last_b + $1)) ]; }
# The second round comes at least 3 s after watch-b's report.
wait_for 10 older_than 3
# watch-b falls silent; watch-c reports low disk space.
round watch-a:rfc-quiet watch-c:low watch-d:bsd-quiet watch-e:rfc-quiet watch-f:bsd-quiet \
  watch-g:rfc-quiet watch-h:bsd-quiet
# Until watch-b's last report is 5 s old (the others are at most 2 s old then).
wait_for 10 older_than 5

echo "== once --silent-after 5s has passed"
"$watch" status "${quiet[@]}" --color never | tee "$work/status2.txt"
trouble=$(grep -v '  OK  ' "$work/status2.txt" | sed -n '2,$p' | grep -v '^8 hosts:' || true)
expected_b='^watch-b +SILENT +[0-9]+s'
expected_c='^watch-c +LOW DISK +[0-9]+s .*Low disk space$'
[ "$(echo "$trouble" | wc -l)" -eq 2 ] && echo "$trouble" | sed -n 1p | grep -Eq "$expected_b" &&
  echo "$trouble" | sed -n 2p | grep -Eq "$expected_c" ||
  fail "status should name watch-b SILENT, then watch-c LOW DISK, and nothing else: $trouble"
tail -n 1 "$work/status2.txt" | grep -q '^8 hosts: 1 silent, 1 low disk, 0 cpu high, 6 ok; no lines skipped$' ||
  fail "status summary: $(tail -n 1 "$work/status2.txt")"

# check with its default CPU thresholds: only watch-b's newest report carries a load, and
# watch-b is SILENT whatever it was.
code=0
"$watch" check --dir "$logs" --silent-after 5s >"$work/check.txt" || code=$?
cat "$work/check.txt"
[ "$code" -eq 2 ] || fail "check exited with $code, expected 2 (CRITICAL)"
head -n 1 "$work/check.txt" | grep -Eq '^VITALCASTER CRITICAL - 2 of 8 hosts need attention: watch-b SILENT [0-9]+s, watch-c LOW DISK \| hosts=8;;;0 silent=1;;;0 low_disk=1;;;0 cpu_high=0;;;0 ok=6;;;0 unverified=0;;;0 unreadable=0;;;0 clock_skew=0;;;0 skipped_lines=0;;;0 maintenance=0;;;0 retired=0;;;0$' ||
  fail "check's first line"
[ "$(sed -n '2,$p' "$work/check.txt")" = "$(printf 'WARNING: watch-b SILENT %s\nCRITICAL: watch-c LOW DISK' \
  "$(sed -n 's/^WARNING: watch-b SILENT //p' "$work/check.txt")")" ] || fail "check's host lines"
finish "status and check name exactly watch-b (SILENT) and watch-c (LOW DISK)"
