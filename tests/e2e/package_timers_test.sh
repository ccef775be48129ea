#!/usr/bin/env bash
# Removing the packages stops the timers that an administrator enabled, and purge leaves nothing
# of them: the agent's vitalcaster.timer and the watch's vitalcaster-watch-metrics.timer,
# installed with dpkg under a real systemd. It is booted as PID 1 of namespaces of the test's own
# (its own /run, /tmp, /var/tmp, /etc/systemd/system and network), into a target that starts
# nothing else; the packages themselves go onto this machine, as in package_test.sh.
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_BUILD_DIR:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/wait.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/systemd_boot.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing packages and booting systemd in namespaces need root" >&2
  exit 77
fi
for package in vitalcaster vitalcaster-gtk vitalcaster-watch; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed; then
    echo "skipped: $package is already installed on this machine; not replacing it" >&2
    exit 77
  fi
done
[ -x /lib/systemd/systemd ] || { echo "skipped: systemd is not installed" >&2; exit 77; }

readonly timers=(vitalcaster.timer vitalcaster-watch-metrics.timer)
# What of the timers this machine itself keeps (outside the namespaces): the run adds nothing.
host_traces() {
  find /etc/systemd/system /var/lib/systemd -name 'vitalcaster*' 2>/dev/null | sort || true
}
host_before=$(host_traces)
work=$(mktemp -d)
unshare_pid=""
systemd_pid=""
installed() {
  dpkg-query -W -f='${Status}' vitalcaster vitalcaster-watch 2>/dev/null |
    grep -q 'ok \(installed\|unpacked\|config-files\|half\)'
}
cleanup() {
  set +e
  # Purged inside the namespaces first, where the maintainer scripts' masks and links are the
  # test's own; outside only when systemd is gone already.
  if [ -n "$systemd_pid" ] && installed; then
    in_ns dpkg --purge vitalcaster-watch vitalcaster >/dev/null 2>&1 </dev/null
  fi
  [ -z "$systemd_pid" ] || kill -9 "$systemd_pid" 2>/dev/null  # ends its whole PID namespace
  [ -z "$unshare_pid" ] || wait "$unshare_pid" 2>/dev/null
  if installed; then
    dpkg --purge vitalcaster-watch vitalcaster >/dev/null 2>&1 </dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

(cd "$work" && cpack --config "$VC_BUILD_DIR/CPackConfig.cmake" -B "$work/dist") \
  >"$work/cpack.out" 2>&1 || { cat "$work/cpack.out" >&2; exit 1; }
mapfile -t debs < <(find "$work/dist" -maxdepth 1 \( -name 'vitalcaster_*.deb' -o \
  -name 'vitalcaster-watch_*.deb' \) | sort)
[ "${#debs[@]}" -eq 2 ] || { echo "cpack made no agent and watch .debs: ${debs[*]}" >&2; exit 1; }

# The namespaces' own mounts hide this machine's /run, /tmp, /var/lib/systemd and units enabled
# here. vc-test.target wants nothing, and nothing that acts on the machine can start.
cat >"$work/setup.sh" <<'SETUP'
printf '[Unit]\nDescription=Vitalcaster package test\n' >/etc/systemd/system/vc-test.target
# A timer pulls in sysinit.target, whose units act on the machine (tmpfiles, sysctl, users): the
# units here go without it, and those units are masked in case anything else asks for them. The
# reports themselves are not this test's: a service that a timer starts finds its condition
# unmet and does nothing.
for unit in vitalcaster vitalcaster-watch-metrics; do
  mkdir -p "/run/systemd/system/$unit.timer.d" "/run/systemd/system/$unit.service.d"
  printf '[Unit]\nDefaultDependencies=no\n' >"/run/systemd/system/$unit.timer.d/vc-test.conf"
  printf '[Unit]\nDefaultDependencies=no\nConditionPathExists=/vc-test-never\n' \
    >"/run/systemd/system/$unit.service.d/vc-test.conf"
done
# A container's policy-rc.d (exit 101) forbids every service action of maintainer scripts; the
# machine booted here is an ordinary one, where they run.
if [ -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 0\n' >/run/policy-rc.d
  chmod 755 /run/policy-rc.d
  mount --bind /run/policy-rc.d /usr/sbin/policy-rc.d
fi
SETUP
if ! vc_boot_systemd "$work/setup.sh" "$work" "$work/systemd.log" /var/lib/systemd; then
  echo "skipped: systemd does not boot in namespaces here: $(tail -n 5 "$work/systemd.log")" >&2
  exit 77
fi

# What systemd says of each timer: "enabled active", "masked inactive", ...
timer_states() {
  local timer
  for timer in "${timers[@]}"; do
    echo "$timer $(in_ns systemctl is-enabled "$timer" 2>/dev/null || true)" \
      "$(in_ns systemctl is-active "$timer" 2>/dev/null || true)"
  done
}
# Everything of the timers that systemd or deb-systemd-helper keeps on disk. Each folder exists
# only once something was kept there (a fresh machine has no /var/lib/systemd/timers).
timer_traces() {
  in_ns sh -c 'for dir in "$@"; do [ ! -d "$dir" ] || find "$dir" -name "vitalcaster*"; done' \
    sh /etc/systemd/system /var/lib/systemd/deb-systemd-helper-enabled \
    /var/lib/systemd/deb-systemd-helper-masked /var/lib/systemd/timers | sort
}

in_ns dpkg -i "${debs[@]}" >"$work/dpkg.out" 2>&1 </dev/null ||
  { cat "$work/dpkg.out" >&2; fail "dpkg -i"; finish ""; }
# The administrator's part.
in_ns systemctl enable --now "${timers[@]}" >"$work/enable.out" 2>&1 ||
  fail "systemctl enable --now: $(cat "$work/enable.out")"
echo "== enabled by the administrator"
timer_states
[ "$(timer_states)" = $'vitalcaster.timer enabled active\nvitalcaster-watch-metrics.timer enabled active' ] ||
  fail "the timers did not start"

in_ns dpkg -r vitalcaster-watch vitalcaster >"$work/dpkg.out" 2>&1 </dev/null ||
  { cat "$work/dpkg.out" >&2; fail "dpkg -r"; }
echo "== after dpkg -r"
timer_states
timer_traces
[ "$(timer_states)" = $'vitalcaster.timer masked inactive\nvitalcaster-watch-metrics.timer masked inactive' ] ||
  fail "removal left a timer running or enabled"
in_ns systemctl list-timers --no-legend | grep vitalcaster && fail "systemd still runs a timer"

in_ns dpkg --purge vitalcaster-watch vitalcaster >"$work/dpkg.out" 2>&1 </dev/null ||
  { cat "$work/dpkg.out" >&2; fail "dpkg --purge"; }
echo "== after dpkg --purge"
timer_states
[ -z "$(timer_traces)" ] || fail "purge left: $(timer_traces | tr '\n' ' ')"

[ "$(host_traces)" = "$host_before" ] ||
  fail "the machine's own systemd folders changed: $(diff <(echo "$host_before") <(host_traces) | tr '\n' ' ')"
finish "package timers: stopped on removal, nothing left after purge, the machine's own folders untouched"
