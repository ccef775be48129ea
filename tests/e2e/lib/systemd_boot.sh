# Sourced by the end-to-end scripts that need a real systemd: it boots as PID 1 of namespaces of
# the test's own (PID, mount, network, UTS, IPC, cgroup), with mounts of their own that hide
# this machine's (lib/systemd_pid1.sh), into vc-test.target, which starts nothing else.
#
#   vc_boot_systemd SETUP WORK LOG [TMPFS...]
#       boots it, WORK carried into the namespaces, with SETUP (a script, run in them before
#       systemd) writing vc-test.target and the test's units, TMPFS more directories of their
#       own, the output in LOG; waits until the manager runs; sets unshare_pid and systemd_pid
#       as soon as each is known, for the caller's cleanup; 1 when it did not boot
#   in_ns COMMAND...
#       runs COMMAND inside those namespaces
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

in_ns() { nsenter -t "$systemd_pid" -m -p -n -u -i -- "$@"; }

vc_systemd_child() { systemd_pid=$(pgrep -P "$unshare_pid" | head -n 1) && [ -n "$systemd_pid" ]; }

vc_systemd_booted() {
  local state
  state=$(in_ns systemctl is-system-running 2>/dev/null || true)
  [ "$state" = running ] || [ "$state" = degraded ]
}

vc_boot_systemd() {
  local setup=$1 work=$2 log=$3
  shift 3
  WORK=$work VC_BOOT_TMPFS="$*" unshare --pid --fork --mount --mount-proc --net --uts --ipc \
    --cgroup bash "$(dirname "${BASH_SOURCE[0]}")/systemd_pid1.sh" "$setup" >"$log" 2>&1 &
  unshare_pid=$!
  wait_for 10 vc_systemd_child && wait_for 30 vc_systemd_booted
}
