# Sourced by the end-to-end scripts that need a real systemd: it boots as PID 1 of namespaces of
# the test's own (PID, mount, network, UTS, IPC, cgroup), from a script that prepares their
# mounts and ends by exec'ing systemd.
#
#   vc_boot_systemd BOOT_SCRIPT WORK LOG   runs BOOT_SCRIPT (with WORK in its environment, its
#                                          output in LOG) and waits until the manager runs; sets
#                                          unshare_pid and systemd_pid as soon as each is known,
#                                          for the caller's cleanup; 1 when it did not boot
#   in_ns COMMAND...                       runs COMMAND inside those namespaces
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

in_ns() { nsenter -t "$systemd_pid" -m -p -n -u -i -- "$@"; }

vc_systemd_child() { systemd_pid=$(pgrep -P "$unshare_pid" | head -n 1) && [ -n "$systemd_pid" ]; }

vc_systemd_booted() {
  local state
  state=$(in_ns systemctl is-system-running 2>/dev/null || true)
  [ "$state" = running ] || [ "$state" = degraded ]
}

vc_boot_systemd() {
  WORK=$2 unshare --pid --fork --mount --mount-proc --net --uts --ipc --cgroup \
    bash "$1" >"$3" 2>&1 &
  unshare_pid=$!
  wait_for 10 vc_systemd_child && wait_for 30 vc_systemd_booted
}
