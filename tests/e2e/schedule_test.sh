#!/usr/bin/env bash
# The systemd units of packaging/: systemd itself must accept them without a single warning,
# the service must make a batch run without root, and the timer must fire every minute.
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

# verify wants the command to exist: point it at a stand-in with the same arguments.
printf '#!/bin/sh\nexit 0\n' >"$work/vitalcaster"
chmod +x "$work/vitalcaster"
sed "s#/usr/bin/vitalcaster#$work/vitalcaster#" "$service" >"$work/vitalcaster.service"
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

finish "units verified: batch run without root, every minute"
