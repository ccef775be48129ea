#!/usr/bin/env bash
# The systemd units of packaging/: systemd itself must accept them without a single warning,
# the service must make a batch run without root, stopped before the next minute, hardened
# without hiding what a report reads, and the timer must fire every minute.
set -euo pipefail
: "${VC_SOURCE_DIR:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze is not installed (Debian package systemd); the units are not checked" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

service="$VC_SOURCE_DIR/packaging/vitalcaster.service"
timer="$VC_SOURCE_DIR/packaging/vitalcaster.timer"

# verify wants the command and the manual page to exist: point it at a stand-in with the same
# arguments, and leave out the manual page, which only the package installs.
printf '#!/bin/sh\nexit 0\n' >"$work/vitalcaster"
chmod +x "$work/vitalcaster"
sed -e "s#/usr/bin/vitalcaster#$work/vitalcaster#" -e "s#man:vitalcaster(1) ##" "$service" \
  >"$work/vitalcaster.service"
cp "$timer" "$work/vitalcaster.timer"
# It reports unknown keys and bad values as warnings with exit code 0, so any output fails.
if ! (cd "$work" && systemd-analyze verify ./vitalcaster.service ./vitalcaster.timer) \
  >"$work/verify.txt" 2>&1 || [ -s "$work/verify.txt" ]; then
  fail "systemd-analyze verify: $(cat "$work/verify.txt")"
fi

# The last value of a key is the one systemd uses.
value() { sed -n "s/^$2=//p" "$1" | tail -n 1; }
[ "$(value "$service" ExecStart)" = "/usr/bin/vitalcaster run" ] ||
  fail "ExecStart is not a batch run of /usr/bin/vitalcaster: $(value "$service" ExecStart)"
[ "$(value "$service" Type)" = oneshot ] || fail "the service is not Type=oneshot"
user=$(value "$service" User)
if [ "$(value "$service" DynamicUser)" != yes ] && { [ -z "$user" ] || [ "$user" = root ]; }; then
  fail "the service runs as root"
fi

# A hung run is stopped before the next one is due.
limit=$(value "$service" TimeoutStartSec)
seconds=$(systemd-analyze timespan "$limit" 2>/dev/null | sed -n 's/^ *μs: *//p' || true)
if [ -z "$seconds" ] || [ "$seconds" -le 0 ] || [ "$seconds" -ge 60000000 ]; then
  fail "TimeoutStartSec=$limit is no limit shorter than the timer's minute"
fi

# Hardened, but with everything a report reads in view: every process, every volume (with the
# device nodes that lead to sysfs), the host's network for UDP and name lookups.
analysis=$(cd "$work" && systemd-analyze security --offline=true ./vitalcaster.service 2>&1) ||
  fail "systemd-analyze security: $analysis"
exposure=$(sed -n 's/.*Overall exposure level for vitalcaster.service: \([0-9.]*\).*/\1/p' <<<"$analysis")
awk -v e="${exposure:-99}" 'BEGIN { exit !(e <= 2.0) }' ||
  fail "exposure ${exposure:-unknown} is above 2.0: $(grep '✗' <<<"$analysis")"
while read -r key allowed; do
  setting=$(value "$service" "$key")
  [[ -z $setting || " $allowed " == *" $setting "* ]] ||
    fail "$key=$setting hides what a report reads (allowed: $allowed)"
done <<'KEYS'
ProtectProc default
ProcSubset all
PrivateDevices no false
ProtectHome no false read-only
PrivateNetwork no false
KEYS
families=$(value "$service" RestrictAddressFamilies)
for family in AF_INET AF_INET6 AF_UNIX; do
  [ -z "$families" ] || [[ " $families " == *" $family "* ]] ||
    fail "RestrictAddressFamilies=$families leaves out $family"
done

# The fleet is spread over the minute: a stable offset per machine, and with the start limit
# every run ends inside its minute.
microseconds() { systemd-analyze timespan "$1" 2>/dev/null | sed -n 's/^ *μs: *//p'; }
delay=$(value "$timer" RandomizedDelaySec)
delay_us=$(microseconds "${delay:-0}")
[ "${delay_us:-0}" -gt 0 ] || fail "RandomizedDelaySec=$delay spreads nothing: the fleet reports in one burst"
[ "$(value "$timer" FixedRandomDelay)" = yes ] ||
  fail "FixedRandomDelay is not yes: a machine's offset would change from run to run"
if [ -n "$seconds" ] && [ $((${delay_us:-0} + seconds)) -gt 60000000 ]; then
  fail "RandomizedDelaySec=$delay and TimeoutStartSec=$limit let a run pass the end of its minute"
fi

# Three consecutive elapses of the timer's calendar are 60 s apart.
calendar=$(value "$timer" OnCalendar)
mapfile -t elapses < <(systemd-analyze calendar --iterations=3 "$calendar" |
  sed -n 's/^ *\(Next elapse\|Iter\. #[0-9]*\): //p')
if [ ${#elapses[@]} -ne 3 ]; then
  fail "systemd-analyze calendar gave no three elapses for '$calendar'"
else
  previous=
  for elapse in "${elapses[@]}"; do
    now=$(date -d "$elapse" +%s)
    if [ -n "$previous" ] && [ $((now - previous)) -ne 60 ]; then
      fail "OnCalendar=$calendar fires $((now - previous)) s apart, not every minute"
    fi
    previous=$now
  done
fi
[ "$(value "$timer" WantedBy)" = timers.target ] || fail "the timer is not wanted by timers.target"

finish "units verified: batch run without root, hardened (exposure $exposure), stopped after $limit, every minute at a fixed offset of up to $delay"
